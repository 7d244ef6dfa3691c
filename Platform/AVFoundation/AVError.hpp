/*
 * Gives the media code one error domain string and a set of negative codes; the player item's
 * loading code picks from them to say why media cannot be played. The unscoped enum converts
 * implicitly to an integer.
 */
#pragma once
// The error domain and codes that the media stand-ins report.

inline constexpr const char* AVFoundationErrorDomain = "AVFoundationErrorDomain";
enum AVErrorCode : long {
    AVErrorUnknown = -11800,
    AVErrorOutOfMemory = -11801,
    AVErrorNoDataCaptured = -11805,
    AVErrorExportFailed = -11820,
    AVErrorDecodeFailed = -11821,
    AVErrorInvalidSourceMedia = -11822,
    AVErrorFileAlreadyExists = -11823,
    AVErrorFileFormatNotRecognized = -11828,
    AVErrorFileFailedToParse = -11829,
    AVErrorMediaDataNotFound = -11831,
    AVErrorOperationNotAllowed = -11838,
    AVErrorEncoderNotFound = -11834,
    AVErrorOperationInterrupted = -11847,
    AVErrorInvalidVideoComposition = -11841,
    AVErrorDiskFull = -11807,
    AVErrorFileWriteFailed = -11846,
};
