// template_compose COLOUR ALPHA PHOTO OUT [Y]: composes a template over a photo as the application
// does and exits when the finish notification arrives (0 when the movie was made).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Foundation/AppContainer.hpp"
#include "Foundation/NSNotificationCenter.hpp"
#include "Foundation/RunLoop.hpp"
#include "Graphics/UIImage.hpp"
#include "Media/QorvAssetAlphaJoinBgImgExportVideo.hpp"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: template_compose COLOUR ALPHA PHOTO OUT [Y]\n");
        return 2;
    }
    // mkdtemp fills in the X characters in place, so this must be a writable array.
    char home[] = "/tmp/template-compose-XXXXXX";
    if (!mkdtemp(home) || !AppContainer::setup(home)) return 2;
    RunLoop::main().bindToCurrentThread();
    auto photo = UIImage::imageWithContentsOfFile(argv[3]);
    if (!photo) {
        std::fprintf(stderr, "cannot read the photo\n");
        return 2;
    }
    bool done = false;
    int success = 0;
    // Registered before the work starts, so an early finish isn't missed. The block writes to
    // locals of main, which stay alive through the wait below.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        AlphaVideoCombineImgFinishNotification, nullptr, nullptr, [&](const NSNotification& n) {
            done = true;
            // A notification without the success key counts as failure.
            success = n.userInfo.value(AlphaVideoCombineImgFinishSuccessKey, 0);
        });
    // Text that isn't a number gives 0, the same as leaving Y out.
    const double y = argc > 5 ? std::atof(argv[5]) : 0;
    auto compositor = QorvAssetAlphaJoinBgImgExportVideo::qorvAssetAlphaJoinBgImgExportVideo();
    compositor->loadAVAnimationResourcesWithMovieRGBFilePath(argv[1], argv[2], argv[4], photo, CGPoint{0, y},
                                                             CGSize{0, 0});
    // Runs the main loop on this thread until the observer sets done. If the limit passes first,
    // done stays false and the exit status is 1.
    RunLoop::main().waitFor([&] { return done; }, 3600);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return done && success ? 0 : 1;
}
