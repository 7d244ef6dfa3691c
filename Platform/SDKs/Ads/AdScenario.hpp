#pragma once
// What the ad networks' stand-ins do with a request, from the "ads" section of the scenario:
//   {"ads": {"default": {...}, "pangle": {...}, "gdt": {...}, "admob": {...}, "gromore": {...},
//            "slots": {"887400001": {...}}, "gromoreConfigDelay": 0.2}}
// Each entry may give "outcome" ("fill", "noFill", "loadError", "renderError", "invalid",
// "showRefused", "none" — no event at all), "delay" (seconds until the load answers), "closeAfter"
// (seconds an ad stays up before it closes by itself; negative: until its close button), "skip" and
// "skipAfter", "reward" (the video plays to its end), "click" and "clickAfter", "height" (a card's
// rendered height). A slot's entry overrides its network's, which overrides "default". Without an "ads"
// section every ad fills with a placeholder that closes by itself after a few seconds.

#include <string>
#include <vector>

enum class AdOutcomeKind { Fill, NoFill, LoadError, RenderError, Invalid, ShowRefused, Silent };

struct AdOutcome {
    AdOutcomeKind kind = AdOutcomeKind::Fill;
    double delay = 0.5;
    double closeAfter = 5;
    bool skip = false;
    double skipAfter = 1;
    bool reward = true;
    bool click = false;
    double clickAfter = 1;
    double height = 0;
};

class AdScenario {
public:
    // network: "pangle", "gdt", "admob" or "gromore".
    static AdOutcome outcomeFor(const std::string& network, const std::string& slot);
    // Seconds after its start-up until the mediation SDK holds its configuration.
    static double gromoreConfigDelay();
};

// The calls the application made on the ad SDKs, in order, for tests ("BUSplashAdView.loadAdData 887400001").
class AdSDKLog {
public:
    static void record(const std::string& call);
    static std::vector<std::string> calls();
    static void clear();
};

// The error domain and codes of the stand-ins' failures.
inline constexpr const char* AdSDKErrorDomain = "com.localdemo.adsdk";
enum AdSDKErrorCode : long {
    AdSDKErrorNoFill = 20001,
    AdSDKErrorLoad = 40001,
    AdSDKErrorRender = 40002,
    AdSDKErrorShow = 40003,
    AdSDKErrorTimeout = 40004
};
