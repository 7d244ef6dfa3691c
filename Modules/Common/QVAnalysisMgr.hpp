#pragma once
// The single door to the analytics service: one call records an event with a label, two bracket a
// page view. Nothing is buffered or checked here; the calls go straight to the SDK.

#include <string>

class QVAnalysisMgr {
public:
    static void qvUmengClickEvent(const std::string& eventId, const std::string& label);
    static void logBeginViewName(const std::string& pageName);
    static void logEndViewName(const std::string& pageName);
};
