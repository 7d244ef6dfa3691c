#pragma once
// Options of image and video requests, with the platform's defaults. The library keeps no edits and
// nothing in a cloud, so the version and network access are accepted and change nothing.

#include "Photos/PhotosTypes.hpp"

struct PHImageRequestOptions {
    PHImageRequestOptionsVersion version = PHImageRequestOptionsVersionCurrent;
    // Opportunistic: a degraded image first, then the final one, both on the main queue.
    // High quality: the final image only, on the image manager's queue. Fast: one image, main queue.
    PHImageRequestOptionsDeliveryMode deliveryMode = PHImageRequestOptionsDeliveryModeOpportunistic;
    // None gives the full-size image; fast and exact fit it to the target size.
    PHImageRequestOptionsResizeMode resizeMode = PHImageRequestOptionsResizeModeFast;
    bool networkAccessAllowed = false;
    // Answers once, on the calling thread, before the request returns.
    bool synchronous = false;
};

struct PHVideoRequestOptions {
    PHVideoRequestOptionsVersion version = PHVideoRequestOptionsVersionCurrent;
    PHVideoRequestOptionsDeliveryMode deliveryMode = PHVideoRequestOptionsDeliveryModeAutomatic;
    bool networkAccessAllowed = false;
};
