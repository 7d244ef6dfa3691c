/*
 * Builds edited timelines as lists of segments, each mapping a stretch of composition time onto a
 * stretch of source time. Inserts rewrite a track's segment list and then refresh its time range,
 * from which the composition takes its duration. Layer instructions and audio mix parameters keep
 * time-sorted value lists through two shared helpers, one to set and one to look up. Validation
 * walks a video composition's instructions in order and reports gaps, overlaps and unknown tracks
 * to an optional delegate.
 */
#include "AVFoundation/AVComposition.hpp"

#include <algorithm>

#include "AVFoundation/AVError.hpp"
#include "AVFoundation/FFmpegSupport.hpp"

// --- Composition tracks -----------------------------------------------------------------------------

bool AVMutableCompositionTrack::insertTimeRange(CMTimeRange timeRange, const AVAssetTrackPtr& ofTrack,
                                                CMTime atTime, NSError* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = avf::makeError(AVErrorInvalidSourceMedia, text);
        return false;
    };
    // All checks run before any segment is touched, so a refused insert leaves the track as it
    // was.
    if (!ofTrack || ofTrack->mediaType != mediaType) return fail("the track is of another media type");
    if (!CMTIME_IS_NUMERIC(timeRange.start) || !CMTIME_IS_NUMERIC(timeRange.duration) ||
        CMTimeCompare(timeRange.duration, kCMTimeZero) <= 0)
        return fail("invalid time range");
    const CMTime sourceEnd = CMTimeRangeGetEnd(ofTrack->timeRange);
    // The start may lie up to a millisecond past the source's end, which absorbs rounding between
    // timescales: for a track ending at 10 s, 10.0005 s passes and 10.002 s does not.
    if (CMTimeCompare(timeRange.start, kCMTimeZero) < 0 ||
        CMTimeCompare(timeRange.start, CMTimeAdd(sourceEnd, CMTimeMake(1, 1000))) > 0)
        return fail("the range lies outside the track");

    // A composition track inserted into another contributes its own segments.
    std::vector<AVCompositionTrackSegment> pieces;
    // Flattening to the inner segments means the result refers to the original media and does not
    // follow later edits of the nested track. Empty inner segments are carried over as empty
    // pieces.
    if (auto nested = std::dynamic_pointer_cast<AVMutableCompositionTrack>(ofTrack)) {
        for (const auto& seg : nested->segments()) {
            const CMTime from = CMTimeMaximum(seg.targetRange.start, timeRange.start);
            const CMTime to = CMTimeMinimum(CMTimeRangeGetEnd(seg.targetRange), CMTimeRangeGetEnd(timeRange));
            if (CMTimeCompare(from, to) >= 0) continue;
            AVCompositionTrackSegment piece;
            piece.sourceTrack = seg.sourceTrack;
            piece.sourceAsset = seg.sourceAsset;
            // The source start advances by as much as the segment's head is cut off. A segment at
            // target 2 to 6 s with source start 10 s, asked for 3 to 5 s, gives source start 11 s
            // and duration 2 s, placed at 0 s within the insert.
            piece.sourceRange = {
                CMTimeAdd(seg.sourceRange.start, CMTimeSubtract(from, seg.targetRange.start)),
                CMTimeSubtract(to, from)};
            piece.targetRange = {CMTimeSubtract(from, timeRange.start), CMTimeSubtract(to, from)};
            pieces.push_back(piece);
        }
    } else {
        AVCompositionTrackSegment piece;
        piece.sourceTrack = ofTrack;
        // The track refers to its asset only weakly, so the segment takes a strong reference here;
        // it is null if the asset is already gone.
        piece.sourceAsset = ofTrack->asset.lock();
        piece.sourceRange = timeRange;
        piece.targetRange = {kCMTimeZero, timeRange.duration};
        pieces.push_back(piece);
    }

    CMTime end = kCMTimeZero;
    for (const auto& s : segments_) end = CMTimeMaximum(end, CMTimeRangeGetEnd(s.targetRange));
    // The platform appends at the end for an invalid insertion time.
    CMTime at = CMTIME_IS_NUMERIC(atTime) ? atTime : end;
    // An insertion point past the end is bridged with an empty segment, so the segments stay
    // contiguous: a track ending at 4 s with an insert at 6 s gets a gap from 4 to 6 s. That gap
    // ends exactly at the insertion point and is therefore not shifted below.
    if (CMTimeCompare(at, end) > 0) {
        AVCompositionTrackSegment gap;
        gap.targetRange = {end, CMTimeSubtract(at, end)};
        segments_.push_back(gap);
    }
    // Later segments move back by the inserted duration; one straddling the point is split.
    std::vector<AVCompositionTrackSegment> updated;
    for (const auto& s : segments_) {
        const CMTime sEnd = CMTimeRangeGetEnd(s.targetRange);
        if (CMTimeCompare(sEnd, at) <= 0) {
            updated.push_back(s);
        } else if (CMTimeCompare(s.targetRange.start, at) >= 0) {
            auto moved = s;
            moved.targetRange.start = CMTimeAdd(s.targetRange.start, timeRange.duration);
            updated.push_back(moved);
        } else {
            // Both halves keep playing the same media without a jump. A segment at target 0 to 10
            // s with source start 20 s, split at 4 s by a 3 s insert, becomes a head at 0 s
            // playing source 20 to 24 s and a tail at 7 s playing source 24 to 30 s.
            auto head = s, tail = s;
            const CMTime headDur = CMTimeSubtract(at, s.targetRange.start);
            head.targetRange.duration = headDur;
            head.sourceRange.duration = headDur;
            tail.targetRange = {CMTimeAdd(at, timeRange.duration),
                                CMTimeSubtract(s.targetRange.duration, headDur)};
            tail.sourceRange = {CMTimeAdd(s.sourceRange.start, headDur), tail.targetRange.duration};
            updated.push_back(head);
            updated.push_back(tail);
        }
    }
    for (auto p : pieces) {
        // Pieces were built relative to the start of the insert, so they are moved to their place
        // only now that the insertion time is settled.
        p.targetRange.start = CMTimeAdd(p.targetRange.start, at);
        updated.push_back(p);
    }
    // The new pieces were appended after the shifted segments, so sorting puts them back into
    // timeline order.
    std::sort(updated.begin(), updated.end(), [](const auto& a, const auto& b) {
        return CMTimeCompare(a.targetRange.start, b.targetRange.start) < 0;
    });
    segments_ = std::move(updated);
    // The track takes its picture size, orientation, rate and formats from the source as long as
    // its own size is zero. Once a source with a nonzero size has been inserted, later inserts
    // leave these values alone.
    if (naturalSize.width == 0 && naturalSize.height == 0) {
        naturalSize = ofTrack->naturalSize;
        preferredTransform = ofTrack->preferredTransform;
        nominalFrameRate = ofTrack->nominalFrameRate;
        naturalTimeScale = ofTrack->naturalTimeScale;
        formatDescriptions = ofTrack->formatDescriptions;
    }
    updateTiming();
    return true;
}

void AVMutableCompositionTrack::insertEmptyTimeRange(CMTimeRange timeRange) {
    if (!CMTIME_IS_NUMERIC(timeRange.start) || !CMTIME_IS_NUMERIC(timeRange.duration)) return;
    // Segments starting at or after the gap's start make room for it: with a 2 s gap at 3 s, one
    // at 5 s moves to 7 s.
    for (auto& s : segments_)
        if (CMTimeCompare(s.targetRange.start, timeRange.start) >= 0)
            s.targetRange.start = CMTimeAdd(s.targetRange.start, timeRange.duration);
    AVCompositionTrackSegment gap;
    gap.targetRange = timeRange;
    segments_.push_back(gap);
    std::sort(segments_.begin(), segments_.end(), [](const auto& a, const auto& b) {
        return CMTimeCompare(a.targetRange.start, b.targetRange.start) < 0;
    });
    updateTiming();
}

// The returned pointer refers into the segment list, so it must not be kept across an insert. A
// time no segment covers gives nullptr and leaves sourceTime unset; for an empty segment the
// segment itself is returned, so callers need to check isEmpty.
const AVCompositionTrackSegment* AVMutableCompositionTrack::segmentForTrackTime(CMTime time,
                                                                                CMTime* sourceTime) const {
    for (const auto& s : segments_) {
        if (!CMTimeRangeContainsTime(s.targetRange, time)) continue;
        if (sourceTime)
            *sourceTime = CMTimeAdd(s.sourceRange.start, CMTimeSubtract(time, s.targetRange.start));
        return &s;
    }
    return nullptr;
}

// Must follow every change of the segments, since the composition's duration reads timeRange. The
// range starts at zero even when the first segment is empty, so leading gaps count.
void AVMutableCompositionTrack::updateTiming() {
    CMTime end = kCMTimeZero;
    for (const auto& s : segments_) end = CMTimeMaximum(end, CMTimeRangeGetEnd(s.targetRange));
    timeRange = {kCMTimeZero, end};
}

// --- Composition ------------------------------------------------------------------------------------

AVMutableCompositionPtr AVMutableComposition::composition() {
    return std::make_shared<AVMutableComposition>();
}

AVMutableCompositionTrackPtr AVMutableComposition::addMutableTrackWithMediaType(
    const std::string& mediaType, CMPersistentTrackID preferredTrackID) {
    CMPersistentTrackID id = preferredTrackID;
    // A missing or already used identifier is replaced by one above the highest in use: with
    // tracks 1 and 5 the new one gets 6, and the first track gets 1.
    if (id == kCMPersistentTrackID_Invalid || trackWithTrackID(id)) {
        id = 1;
        for (const auto& t : tracks_) id = std::max(id, t->trackID + 1);
    }
    auto track = std::make_shared<AVMutableCompositionTrack>();
    track->trackID = id;
    track->mediaType = mediaType;
    // The composition owns its tracks, so a strong reference back would form a cycle and neither
    // would be freed.
    track->asset = weak_from_this();
    tracks_.push_back(track);
    return track;
}

void AVMutableComposition::removeTrack(const AVAssetTrackPtr& track) {
    tracks_.erase(std::remove(tracks_.begin(), tracks_.end(), track), tracks_.end());
}

CMTime AVMutableComposition::duration() const {
    CMTime end = kCMTimeZero;
    for (const auto& t : tracks_) end = CMTimeMaximum(end, CMTimeRangeGetEnd(t->timeRange));
    return end;
}

// --- Video composition ------------------------------------------------------------------------------

AVMutableVideoCompositionLayerInstructionPtr
AVMutableVideoCompositionLayerInstruction::videoCompositionLayerInstructionWithAssetTrack(
    const AVAssetTrackPtr& track) {
    auto i = std::make_shared<AVMutableVideoCompositionLayerInstruction>();
    if (track) i->trackID = track->trackID;
    return i;
}

namespace {

// Keeps the list sorted by time with one entry per time; setting a value at an existing time
// replaces it. The early break in valueAt depends on this order.
template <class T>
void setRamp(std::vector<std::pair<CMTime, T>>& values, CMTime at, T value) {
    for (auto& v : values)
        if (CMTimeCompare(v.first, at) == 0) {
            v.second = value;
            return;
        }
    values.push_back({at, value});
    std::sort(values.begin(), values.end(),
              [](const auto& a, const auto& b) { return CMTimeCompare(a.first, b.first) < 0; });
}

// Picks the last entry at or before the time, without interpolating: with entries at 0 s and 2 s,
// 1.9 s still gives the first. A time before all entries gives the first value, and fallback
// serves only an empty list.
template <class T>
T valueAt(const std::vector<std::pair<CMTime, T>>& values, CMTime time, T fallback) {
    if (values.empty()) return fallback;
    T current = values.front().second;
    for (const auto& v : values) {
        if (CMTimeCompare(v.first, time) <= 0)
            current = v.second;
        else
            break;
    }
    return current;
}

}  // namespace

void AVMutableVideoCompositionLayerInstruction::setTransform(const CGAffineTransform& transform,
                                                             CMTime atTime) {
    setRamp(transforms_, atTime, transform);
}

void AVMutableVideoCompositionLayerInstruction::setOpacity(float opacity, CMTime atTime) {
    setRamp(opacities_, atTime, opacity);
}

CGAffineTransform AVMutableVideoCompositionLayerInstruction::transformAtTime(CMTime time) const {
    return valueAt(transforms_, time, CGAffineTransformIdentity);
}

float AVMutableVideoCompositionLayerInstruction::opacityAtTime(CMTime time) const {
    // An opacity set at a time holds from then on; before the first one the layer is opaque unless
    // the first is set at zero.
    if (opacities_.empty() || CMTimeCompare(time, opacities_.front().first) < 0) return 1.0f;
    return valueAt(opacities_, time, 1.0f);
}

std::shared_ptr<AVVideoCompositionCoreAnimationTool>
AVVideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayers(
    std::vector<AVCompositionLayerPtr> videoLayers, AVCompositionLayerPtr inLayer) {
    auto tool = std::make_shared<AVVideoCompositionCoreAnimationTool>();
    // The flag is set on the shared layer objects themselves, so the same layers found in the
    // parent's tree are recognised as video layers.
    for (auto& l : videoLayers)
        if (l) l->isVideoLayer = true;
    tool->videoLayers = std::move(videoLayers);
    tool->parentLayer = std::move(inLayer);
    return tool;
}

bool AVVideoComposition::isValidForAsset(const AVAssetPtr& asset, CMTimeRange timeRange,
                                         AVVideoCompositionValidationHandling* delegate) const {
    bool valid = true;
    // Without a delegate the first finding ends validation. Each argument tests the delegate
    // before calling it, so a null one is never dereferenced. Even when the delegate asks to go
    // on, the final result stays false.
    auto ask = [&](bool goOn) { return delegate ? goOn : false; };
    if (renderSize.width <= 0 || renderSize.height <= 0) {
        valid = false;
        if (!ask(delegate &&
                 delegate->shouldContinueValidatingAfterFindingInvalidValueForKey(*this, "renderSize")))
            return false;
    }
    if (!CMTIME_IS_NUMERIC(frameDuration) || CMTimeCompare(frameDuration, kCMTimeZero) <= 0) {
        valid = false;
        if (!ask(delegate &&
                 delegate->shouldContinueValidatingAfterFindingInvalidValueForKey(*this, "frameDuration")))
            return false;
    }
    // covered is the time up to which instructions have accounted for the range; each instruction
    // must start exactly there.
    CMTime covered = CMTIME_IS_NUMERIC(timeRange.start) ? timeRange.start : kCMTimeZero;
    for (const auto& instruction : instructions) {
        if (!instruction) continue;
        const auto& r = instruction->timeRange;
        // A start before covered means the instruction overlaps its predecessor or is out of
        // order. Such an instruction is skipped without moving covered, so the next one is
        // measured against the last valid end.
        if (!CMTIME_IS_NUMERIC(r.start) || !CMTIME_IS_NUMERIC(r.duration) ||
            CMTimeCompare(r.duration, kCMTimeZero) <= 0 || CMTimeCompare(r.start, covered) < 0) {
            valid = false;
            if (!ask(delegate && delegate->shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
                                     *this, *instruction)))
                return false;
            continue;
        }
        // With instructions at 0 to 4 s and 5 to 10 s, the delegate is told of an empty range at 4
        // s lasting 1 s.
        if (CMTimeCompare(r.start, covered) > 0) {
            valid = false;
            if (!ask(delegate && delegate->shouldContinueValidatingAfterFindingEmptyTimeRange(
                                     *this, {covered, CMTimeSubtract(r.start, covered)})))
                return false;
        }
        covered = CMTimeRangeGetEnd(r);
        for (const auto& layer : instruction->layerInstructions) {
            // Without an asset no track can be found, so every layer counts as a finding. A null
            // layer cannot be passed to the delegate and ends validation at once.
            if (layer && asset && asset->trackWithTrackID(layer->trackID)) continue;
            valid = false;
            if (!ask(delegate && layer &&
                     delegate->shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
                         *this, *instruction, *layer, asset)))
                return false;
        }
    }
    // A range without a numeric duration is checked to the asset's end; with no asset either, the
    // end is covered itself and no trailing gap is reported.
    const CMTime end = CMTIME_IS_NUMERIC(timeRange.duration) ? CMTimeRangeGetEnd(timeRange)
                                                             : (asset ? asset->duration() : covered);
    if (CMTimeCompare(covered, end) < 0) {
        valid = false;
        if (!ask(delegate && delegate->shouldContinueValidatingAfterFindingEmptyTimeRange(
                                 *this, {covered, CMTimeSubtract(end, covered)})))
            return false;
    }
    return valid;
}

// --- Audio mix --------------------------------------------------------------------------------------

AVMutableAudioMixInputParametersPtr AVMutableAudioMixInputParameters::audioMixInputParametersWithTrack(
    const AVAssetTrackPtr& track) {
    auto p = std::make_shared<AVMutableAudioMixInputParameters>();
    if (track) p->trackID = track->trackID;
    return p;
}

void AVMutableAudioMixInputParameters::setVolume(float volume, CMTime atTime) {
    setRamp(volumes_, atTime, volume);
}

float AVMutableAudioMixInputParameters::volumeAtTime(CMTime time) const {
    // This test has to come before valueAt, which would give the first volume for earlier times:
    // with 0.2 set at 3 s, 1 s must still give 1.
    if (volumes_.empty() || CMTimeCompare(time, volumes_.front().first) < 0) return 1.0f;
    return valueAt(volumes_, time, 1.0f);
}
