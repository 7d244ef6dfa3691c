/*
 * Gives view and keyframe animation options as plain integer masks that callers join with | and
 * test with &. The low bits are independent flags, while the curve, transition and calculation
 * mode are small numbers shifted into fields of their own and must be read as whole fields. Both
 * aliases name unsigned long, so the compiler accepts an option of one set where the other is
 * expected.
 */
#pragma once
// Options of the view animations (the platform's bit values).

using UIViewAnimationOptions = unsigned long;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionLayoutSubviews = 1 << 0;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowUserInteraction = 1 << 1;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1 << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionRepeat = 1 << 3;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAutoreverse = 1 << 4;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedDuration = 1 << 5;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedCurve = 1 << 6;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowAnimatedContent = 1 << 7;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionShowHideTransitionViews = 1 << 8;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionOverrideInheritedOptions = 1 << 9;
// The curve is a two-bit number at bits 16 and 17, read with (options >> 16) & 3. Joining two
// curves gives a third: EaseIn | EaseOut is 1 | 2 = 3, which reads as Linear. EaseInOut is zero,
// so it is also what options without a curve mean.
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3 << 16;
// The transition is a number from bit 20 up, so testing a single bit misleads: CrossDissolve is 5,
// which shares its bits with FlipFromLeft (1) and CurlDown (4).
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionNone = 0 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromLeft = 1 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromRight = 2 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlUp = 3 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCurlDown = 4 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCrossDissolve = 5 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromTop = 6 << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromBottom = 7 << 20;

using UIViewKeyframeAnimationOptions = unsigned long;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionAllowUserInteraction = 1 << 1;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionBeginFromCurrentState = 1 << 2;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionRepeat = 1 << 3;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionAutoreverse = 1 << 4;
// The calculation mode is a number at bits 10 to 12, clear of the flags at bits 1 to 4. Linear is
// zero and so the default.
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionCalculationModeLinear = 0 << 10;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionCalculationModeDiscrete = 1
                                                                                                       << 10;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionCalculationModePaced = 2 << 10;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionCalculationModeCubic = 3 << 10;
inline constexpr UIViewKeyframeAnimationOptions UIViewKeyframeAnimationOptionCalculationModeCubicPaced =
    4 << 10;

// The enumerators count from 0 in the order of the curve field above, so a curve shifted left by
// 16 is its option: Linear is 3, and 3 << 16 is UIViewAnimationOptionCurveLinear. Reordering them
// would break that match.
enum class UIViewAnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
