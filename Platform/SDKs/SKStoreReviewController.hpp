#pragma once
// The store's review prompt. The system decides on its own whether to show it and tells the
// application nothing, so the stand-in only counts the requests.

class SKStoreReviewController {
public:
    static void requestReview();

    // Tests.
    static int requestCount();
    static void reset();
};
