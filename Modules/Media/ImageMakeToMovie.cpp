/*
 * Encodes images one by one as video frames on a serial queue and reports the file path on the
 * main queue. initWithSettings must come first, since it makes the writer, its input and the pixel
 * buffer adaptor; frameTime has to be set before the create call, because the times are computed
 * while encoding. Both list calls wrap their list in an extractor for createMovieFromSource, which
 * pulls image i only when the input can take it, so files behind URLs are not decoded all at once.
 */
#include "Media/ImageMakeToMovie.hpp"

#include <cairo.h>

#include <filesystem>
#include <thread>

#include "Foundation/AppContainer.hpp"
#include "Foundation/DispatchQueue.hpp"

AVOutputSettings ImageMakeToMovie::videoSettingsWithCodec(const std::string& codec, double width,
                                                          double height) {
    (void)codec;  // every caller asks for H.264
    return AVOutputSettings::videoH264(static_cast<int>(width), static_cast<int>(height));
}

ImageMakeToMoviePtr ImageMakeToMovie::initWithSettings(const AVOutputSettings& settings) {
    auto m = std::make_shared<ImageMakeToMovie>();
    m->fileURL = AppContainer::documentsPath() + "/export.mov";
    std::error_code ec;
    // The writer refuses a path where a file already exists; a missing file is no error here.
    std::filesystem::remove(m->fileURL, ec);
    m->videoSettings = settings;
    m->assetWriter = AVAssetWriter::assetWriterWithURL(m->fileURL, AVFileTypeQuickTimeMovie);
    m->writerInput = AVAssetWriterInput::assetWriterInputWithMediaType(AVMediaTypeVideo, settings);
    if (m->assetWriter && m->assetWriter->canAddInput(m->writerInput))
        m->assetWriter->addInput(m->writerInput);
    m->bufferAdapter =
        AVAssetWriterInputPixelBufferAdaptor::assetWriterInputPixelBufferAdaptorWithAssetWriterInput(
            m->writerInput, kCVPixelFormatType_32BGRA);
    m->frameTime = CMTimeMake(1, 60);
    return m;
}

CMTime ImageMakeToMovie::timeForImageAtIndex(std::size_t index) const {
    // Index 0 is handled apart because index - 1 would wrap around in an unsigned type. With a
    // frame time of 1/60, index 1 gives 0/60 + 1/60 = 1/60 and index 3 gives 2/60 + 1/60 = 3/60.
    if (index == 0) return kCMTimeZero;
    return CMTimeAdd(CMTimeMake(static_cast<CMTimeValue>(index - 1), frameTime.timescale), frameTime);
}

CVPixelBufferRef ImageMakeToMovie::newPixelBufferFromCGImage(const CGImageRef& image) const {
    if (!image) return nullptr;
    auto buffer = CVPixelBuffer::create(videoSettings.width, videoSettings.height, kCVPixelFormatType_32BGRA);
    if (!buffer) return nullptr;
    CGImageRef target = buffer->asCGImage();
    cairo_t* cr = cairo_create(target->surface());
    // Cleared first, so nothing of an earlier frame can show through.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // No scaling: a larger image is cut off at the right and bottom, a smaller one leaves black
    // there.
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishes pending drawing, so the pixels are in place before the buffer is appended.
    cairo_surface_flush(target->surface());
    return buffer;
}

void ImageMakeToMovie::createMovieFromImages(std::vector<UIImagePtr> images, Completion completion) {
    auto shared = std::make_shared<std::vector<UIImagePtr>>(std::move(images));
    createMovieFromSource(
        shared->size(), [shared](std::size_t i) { return (*shared)[i]; }, std::move(completion));
}

void ImageMakeToMovie::createMovieFromImageURLs(std::vector<std::string> urls, Completion completion) {
    auto shared = std::make_shared<std::vector<std::string>>(std::move(urls));
    createMovieFromSource(
        shared->size(),
        [shared](std::size_t i) { return UIImage::imageWithContentsOfFile(AVFilePathFromURL((*shared)[i])); },
        std::move(completion));
}

void ImageMakeToMovie::createMovieFromSource(std::size_t count,
                                             std::function<UIImagePtr(std::size_t)> extractor,
                                             Completion completion) {
    completionBlock = std::move(completion);
    // Holding self keeps the writer and the completion alive until the main queue has run the
    // block, even when the caller lets go.
    auto deliver = [self = shared_from_this()](bool ok) {
        const std::optional<std::string> url = ok ? std::optional<std::string>(self->fileURL) : std::nullopt;
        DispatchQueue::main()->async([self, url] {
            if (self->completionBlock) self->completionBlock(url);
        });
    };
    if (!assetWriter || !assetWriter->startWriting()) {
        deliver(false);
        return;
    }
    assetWriter->startSessionAtSourceTime(kCMTimeZero);
    auto self = shared_from_this();
    writerInput->requestMediaDataWhenReadyOnQueue(
        DispatchQueue::serial("mediaInputQueue"), [self, count, extractor = std::move(extractor), deliver]() {
            std::size_t appended = 0;
            CMTime last = kCMTimeInvalid;
            for (std::size_t i = 0; i < count;) {
                // A busy input is polled every millisecond with the same i. Once the writer has
                // left the Writing state, waiting on would have no end, so the loop stops there.
                if (!self->writerInput->isReadyForMoreMediaData()) {
                    if (self->assetWriter->status() != AVAssetWriterStatus::Writing) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                UIImagePtr image = extractor(i);
                CVPixelBufferRef buffer = image ? self->newPixelBufferFromCGImage(image->CGImage()) : nullptr;
                if (buffer) {
                    // The time follows the index, not the number of appended frames: at 1/60, if
                    // image 1 gives no buffer, image 2 still sits at 2/60 and image 0 stays up
                    // until then.
                    const CMTime time = self->timeForImageAtIndex(i);
                    if (CMTIME_IS_NUMERIC(time) && self->bufferAdapter->appendPixelBuffer(buffer, time)) {
                        ++appended;
                        last = time;
                    }
                }
                ++i;
            }
            self->writerInput->markAsFinished();
            // The last image lasts one frame time.
            if (appended > 0) self->assetWriter->endSessionAtSourceTime(CMTimeAdd(last, self->frameTime));
            // Without a single frame there is no movie to finish, so writing is cancelled and the
            // answer is nullopt.
            if (appended == 0) {
                self->assetWriter->cancelWriting();
                deliver(false);
                return;
            }
            // Finishing is asynchronous, so the status is read only inside the handler.
            self->assetWriter->finishWritingWithCompletionHandler(
                [self, deliver] { deliver(self->assetWriter->status() == AVAssetWriterStatus::Completed); });
        });
}
