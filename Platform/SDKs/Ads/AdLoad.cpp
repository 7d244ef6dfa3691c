#include "SDKs/Ads/AdLoad.hpp"

NSError adLoadError(AdOutcomeKind kind, const std::string& text, const std::string& noFillText) {
    const bool noFill = kind == AdOutcomeKind::NoFill;
    return NSError(AdSDKErrorDomain, noFill ? AdSDKErrorNoFill : AdSDKErrorLoad,
                   noFill && !noFillText.empty() ? noFillText : text);
}

NSError adRenderError() {
    return NSError(AdSDKErrorDomain, AdSDKErrorRender, "render failed");
}
