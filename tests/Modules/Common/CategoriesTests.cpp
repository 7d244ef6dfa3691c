// Colours from hex texts, the label and button factories, view snapshots, date texts and URL escaping.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Common/NSDateCategoryDate.hpp"
#include "Common/NSStringCategoryNSString.hpp"
#include "Common/UIButtonCustomBtn.hpp"
#include "Common/UIColorHex.hpp"
#include "Common/UIImageWaterImg.hpp"
#include "Common/UILabelCustomLabInit.hpp"
#include "Graphics/CGImage.hpp"
#include "Graphics/UIFont.hpp"
#include "UIKit/UIScreen.hpp"

namespace {

// Compares the CGColors behind the two pointers, because separately built colours are different
// objects. Both pointers are dereferenced unchecked, so neither may be null.
bool sameColour(const UIColorPtr& a, const UIColorPtr& b) {
    return a->cgColor() == b->cgColor();
}

TEST(UIColorHexTest, ReadsSixDigitsInEveryAcceptedSpelling) {
    // The channels are divided as floats. sameColour adds no tolerance, and 0x97 / 255.0f need not
    // equal 0x97 / 255.0 once widened, so the divisor's type matters.
    const auto expected =
        UIColor::colorWithRed(float(0xff) / 255.0f, float(0x97) / 255.0f, float(0x6e) / 255.0f, 1);
    // Accepted are either letter case, a "#", "0x" or "0X" prefix, surrounding white space, and a
    // trailing alpha pair as long as it is ff.
    for (const char* text :
         {"ff976e", "FF976E", "#ff976e", "0xff976e", "0XFF976E", "  ff976e\n", "ff976eFF", "#FF976Eff"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(sameColour(UIColorHex::colorWithHexString(text), expected));
    }
    // Refused are the empty text, the three-digit short form, an alpha pair other than ff (80),
    // and seven or ten digits. The answer is then the clear colour, not null.
    for (const char* text : {"", "fff", "#fff", "ff976e80", "ff976e0", "1234567890"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(sameColour(UIColorHex::colorWithHexString(text), UIColor::clearColor()));
    }
    // 255 + 151 + 110 = 516. A refused text sums to 0, the same as black would, so callers cannot
    // tell the two apart by this number.
    EXPECT_EQ(UIColorHex::RGBSumWithHexString("ff976e"), 0xff + 0x97 + 0x6e);
    EXPECT_EQ(UIColorHex::RGBSumWithHexString("fff"), 0);
}

TEST(UIColorHexTest, BrightnessAndHexForms) {
    // 0.2989 * 110 + 0.587 * 110 + 0.114 * 110 after adding 10 to 100.
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("646464", 0, 20, 1), 109);
    // Mode 2 takes the 10 away instead: the weights add up to 0.9999, so 0.9999 * 90 = 89.991, cut
    // to 89. Mode 3 gives 0.
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("646464", 0, 20, 2), 89);
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("646464", 0, 20, 3), 0);
    // With the cap the sum is 0.9999 * 255 = 254.97, hence 254; without it the channels would pass
    // 255 and so would the result.
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("FFFFFF", 0, 100, 1), 254);  // capped at 255 each
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("FF646464", 0, 0, 1), 99);   // leading FF dropped
    // A text too short for a colour still gets an answer that depends on the second argument: 1
    // for 0, and 99 for 100.
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("12", 0, 0, 1), 1);
    EXPECT_EQ(UIColorHex::RGBAddValueWithHextString("12", 100, 0, 1), 99);
    const auto colour = UIColor::colorWithRed(1, 0x97 / 255.0, 0x6e / 255.0, 1);
    // The number and the "0x" text put alpha first, while the "#" form leaves alpha out and uses
    // capitals.
    EXPECT_EQ(UIColorHex::hex(*colour), 0xffff976eu);
    EXPECT_EQ(UIColorHex::hexString(*colour), "0xffff976e");
    EXPECT_EQ(UIColorHex::hexFromUIColor(colour), "#FF976E");
    // A grey made from one white value is spread over three channels, and 0.5 * 255 = 127.5 goes
    // up to 128, which is 0x80.
    EXPECT_EQ(UIColorHex::hexFromUIColor(UIColor::colorWithWhite(0.5, 1)), "#808080");
    // The two-colour form fixes its own direction, corner to corner, and its stops at 0 and 1. The
    // three-colour form takes both from the caller.
    const auto gradient = UIColorHex::setGradualChangingColor(CGRectMake(0, 0, 10, 10), "161922", "ff976e");
    EXPECT_EQ(gradient->startPoint(), (CGPoint{0, 0}));
    EXPECT_EQ(gradient->endPoint(), (CGPoint{1, 1}));
    EXPECT_EQ(gradient->locations(), (std::vector<CGFloat>{0, 1}));
    const auto three =
        UIColorHex::setGradualThreeChangingColor(CGRectZero, UIColor::redColor(), UIColor::greenColor(),
                                                 UIColor::blueColor(), {0, 0}, {0, 1}, {0, 0.3, 1});
    EXPECT_EQ(three->locations(), (std::vector<CGFloat>{0, 0.3, 1}));
}

TEST(FactoriesTest, LabelsAndButtons) {
    // The colour text "0" yields a clear background, and a size of 0 falls back to 17 points.
    auto plain = UILabelCustomLabInit::InitLabWithBGColor("0", UIColor::redColor(), "", 0, "文字",
                                                          NSTextAlignment::Center);
    EXPECT_EQ(plain->numberOfLines(), 0);
    EXPECT_TRUE(sameColour(plain->backgroundColor(), UIColor::clearColor()));
    EXPECT_EQ(plain->font()->pointSize(), 17);
    EXPECT_EQ(plain->text(), "文字");
    EXPECT_EQ(plain->textAlignment(), NSTextAlignment::Center);
    auto coloured =
        UILabelCustomLabInit::InitLabWithBGColor("161922", nullptr, "", 13, "x", NSTextAlignment::Left);
    EXPECT_TRUE(sameColour(coloured->backgroundColor(), UIColorHex::colorWithHexString("161922")));
    EXPECT_EQ(coloured->font()->pointSize(), 13);
    // A null background colour stays null here; it is not turned into the clear colour as "0" is
    // above.
    auto bold = UILabelCustomLabInit::InitLabContainBoldWithBGColor(nullptr, nullptr, "", 15, true, "b",
                                                                    NSTextAlignment::Left);
    EXPECT_EQ(bold->font()->pointSize(), 15);
    EXPECT_FALSE(bold->backgroundColor());

    // With an empty image name the button must end up without a background image, not with an
    // empty one.
    auto button = UIButtonCustomBtn::BtnInitContainBoldWithBGName("", "确定", UIColor::whiteColor(), "", 16,
                                                                  UIColor::blackColor(), true);
    EXPECT_EQ(button->titleForState(UIControlStateNormal), "确定");
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 16);
    EXPECT_EQ(button->contentHorizontalAlignment(), UIControlContentHorizontalAlignment::Center);
    EXPECT_FALSE(button->backgroundImageForState(UIControlStateNormal));
}

TEST(SnapshotTest, ViewSnapshotAtScreenScale) {
    UIView card(CGRectMake(0, 0, 30, 20));
    card.setBackgroundColor(UIColor::redColor());
    // The child covers x from 10 to 30, so only the left 10 points of the card stay red. One
    // sample near each edge then shows that both the view and its subview were drawn.
    auto child = std::make_shared<UIView>(CGRectMake(10, 0, 20, 20));
    child->setBackgroundColor(UIColor::blueColor());
    card.addSubview(child);
    const auto image = UIImageWaterImg::backImgFromView(card);
    ASSERT_TRUE(image);
    const int scale = int(UIScreen::mainScreen().scale());
    // Fatal on purpose: the right sample below reads at x = 29 * scale, which lies inside the
    // bitmap only if the width is right.
    ASSERT_EQ(image->CGImage()->width(), 30 * scale);
    std::uint8_t left[4], right[4];
    image->CGImage()->pixelRGBA(1, 1, left);
    image->CGImage()->pixelRGBA(29 * scale, 1, right);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(right[2], 255);
    // A view without area gives a null image.
    EXPECT_FALSE(UIImageWaterImg::backImgFromView(UIView(CGRectZero)));
}

TEST(DateCategoryTest, TextsAndCalendar) {
    // Local time is Asia/Shanghai in tests (UTC+8).
    const NSDate dec30(1767052800 - 8 * 3600 + 10 * 3600);  // 2025-12-30 10:00 local
    EXPECT_EQ(NSDateCategoryDate::yearMonthDayStringFromConvertDate(dec30), "2025-12-30");
    EXPECT_EQ(NSDateCategoryDate::hourMinuteSecondStringFromConvertDate(dec30), "10:00:00");
    // Weekdays count from Sunday = 1, so Tuesday is 3. getWeekFromDay below uses the same
    // numbering, with Thursday as 5.
    EXPECT_EQ(NSDateCategoryDate::integerGetCalculateWeek(dec30), 3);  // a Tuesday
    EXPECT_EQ(NSDateCategoryDate::getCalculateWeek(dec30), "周二");
    const NSDate sept(1757980800);  // 2025-09-16 08:00 local
    // The flag picks English month names, with September as the four-letter "Sept"; false gives
    // the number followed by 月.
    EXPECT_EQ(NSDateCategoryDate::monthStringFromConvertDate(sept, true), "Sept");
    const NSDate oct(1760000000);  // 2025-10-09
    EXPECT_EQ(NSDateCategoryDate::monthStringFromConvertDate(oct, false), "10月");
    const NSDate feb2024(1708000000);  // 2024-02-15
    EXPECT_EQ(NSDateCategoryDate::getCalendarMonthDaysWithDate(feb2024), 29);
    const auto first = NSDateCategoryDate::getMonthFirstDateWith("2024-02-15");
    ASSERT_TRUE(first);
    EXPECT_EQ(NSDateCategoryDate::yearMonthDayStringFromConvertDate(*first), "2024-02-01");
    EXPECT_EQ(NSDateCategoryDate::hourStringFromConvertDate(*first), "00");
    EXPECT_FALSE(NSDateCategoryDate::getMonthFirstDateWith("not a date"));
    // The year comes from the date passed in, and the day is set to the first.
    const auto march = NSDateCategoryDate::getDateFromMonth(3, feb2024);
    ASSERT_TRUE(march);
    EXPECT_EQ(NSDateCategoryDate::yearMonthDayStringFromConvertDate(*march), "2024-03-01");
    EXPECT_EQ(NSDateCategoryDate::getWeekFromDay(1, feb2024), 5);  // 2024-02-01 was a Thursday
    // February has no day 31, and 0 lies outside the weekday range 1 to 7, so it can mark that.
    EXPECT_EQ(NSDateCategoryDate::getWeekFromDay(31, feb2024), 0);
}

TEST(URLEscapingTest, EscapesOnlyTextsThatNeedIt) {
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr(""), "");
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr("https://a.b/c?d=e&f=g#h"),
              "https://a.b/c?d=e&f=g#h");
    // Existing escapes must pass untouched; escaping the percent signs again would turn %E5 into
    // %25E5.
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr("https://a.b/%E5%A3%81"),
              "https://a.b/%E5%A3%81");
    // Each UTF-8 byte gets its own escape, so the two characters of three bytes each become six
    // escapes.
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr("https://a.b/s?q=壁纸"),
              "https://a.b/s?q=%E5%A3%81%E7%BA%B8");
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr("https://a.b/a b"), "https://a.b/a%20b");
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr("é"), "%C3%A9");
    // Any character a URL may not carry, not only Chinese; reserved ones stay.
    EXPECT_EQ(NSStringCategoryNSString::judgeChineseHandleWithStr(R"(https://a.b/?q={"k":1}|<x>)"),
              "https://a.b/?q=%7B%22k%22:1%7D%7C%3Cx%3E");
}

}  // namespace
