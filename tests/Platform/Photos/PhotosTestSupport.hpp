#pragma once
// A fresh installation per test (its own photo library), the scenario cleared, and helpers that wait
// for the library's answers and note the queue each one came on.

#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"
#include "Foundation/Scenario.hpp"
#include "Photos/PHAssetCreationRequest.hpp"
#include "Photos/PHPhotoLibrary.hpp"
#include "Support/TestSupport.hpp"

// Where an answer arrived.
struct AnswerPlace {
    std::string queueLabel;
    bool mainThread = false;

    static AnswerPlace here() { return {DispatchQueue::currentLabel(), RunLoop::isMainThread()}; }
};

struct ChangeOutcome {
    bool success = false;
    std::optional<NSError> error;
    AnswerPlace place;
};

class PhotosTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ASSERT_TRUE(AppContainer::setup(home.path().string()));
        Scenario::clear();
        PHPhotoLibrary::resetSharedPhotoLibrary();
    }
    void TearDown() override {
        PHPhotoLibrary::resetSharedPhotoLibrary();
        Scenario::clear();
        ManualClockTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) const {
        const auto path = (files / name).string();
        writeFile(path, bytes);
        return path;
    }

    // Runs a change block on the library and waits (on this thread) for its completion.
    static ChangeOutcome change(const PHPhotoLibraryPtr& library, std::function<void()> block) {
        std::promise<ChangeOutcome> done;
        library->performChanges(std::move(block), [&done](bool success, const std::optional<NSError>& error) {
            done.set_value({success, error, AnswerPlace::here()});
        });
        return done.get_future().get();
    }
    static ChangeOutcome change(std::function<void()> block) {
        return change(PHPhotoLibrary::sharedPhotoLibrary(), std::move(block));
    }

    // Adds a Live Photo from a still and a movie file, paired video first as the application does.
    static ChangeOutcome addPair(const std::string& still, const std::string& movie) {
        return change([still, movie] {
            auto request = PHAssetCreationRequest::creationRequestForAsset();
            PHAssetResourceCreationOptions options;
            request->addResourceWithType(PHAssetResourceTypePairedVideo, NSURL::fileURLWithPath(movie),
                                         options);
            request->addResourceWithType(PHAssetResourceTypePhoto, NSURL::fileURLWithPath(still), options);
        });
    }

    static PHAuthorizationStatus requestAccess() {
        std::promise<PHAuthorizationStatus> answer;
        PHPhotoLibrary::requestAuthorization([&answer](PHAuthorizationStatus s) { answer.set_value(s); });
        return answer.get_future().get();
    }

    TempDir home;
    TempDir files;
};
