/*
 * Hands events and page views to UmengAnalytics unchanged; begin and end calls pair up only when
 * given the same page name.
 */
#include "Common/QVAnalysisMgr.hpp"

#include "SDKs/UmengAnalytics.hpp"

void QVAnalysisMgr::qvUmengClickEvent(const std::string& eventId, const std::string& label) {
    UmengAnalytics::event(eventId, label);
}

void QVAnalysisMgr::logBeginViewName(const std::string& pageName) {
    UmengAnalytics::beginLogPageView(pageName);
}

void QVAnalysisMgr::logEndViewName(const std::string& pageName) {
    UmengAnalytics::endLogPageView(pageName);
}
