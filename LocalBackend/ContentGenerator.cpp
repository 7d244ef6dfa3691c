/*
 * Builds a folder of sample content: pictures, clips, template archives, HTML pages and the
 * catalog.json that describes them. Builder first composes the whole catalogue on one thread from
 * a seed and queues a job for each output that has to be drawn or written; runTasks() then works
 * through the queue on several threads. generate() guards this with a lock file, works in a
 * sibling folder, writes catalog.json after all jobs have succeeded and finally moves the folder
 * into place. A folder whose catalog.json has the current format therefore counts as complete.
 * Order matters in Builder, because its methods draw from one shared random sequence.
 */
#include "LocalBackend/ContentGenerator.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "Foundation/NSFileManager.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Graphics/UIImage.hpp"
#include "LocalBackend/ArtPainter.hpp"
#include "LocalBackend/ClipEncoder.hpp"
#include "LocalBackend/ContentWords.hpp"
#include "LocalBackend/SeededRandom.hpp"
#include "LocalBackend/ZipArchiveWriter.hpp"

using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A job that writes files; it answers an error text, empty on success.
using Task = std::function<std::string()>;

// Puts dashes before digits 8, 12, 16 and 20, which gives the 8-4-4-4-12 layout. A call takes 32
// draws from the generator, so adding or moving a call that uses the shared generator changes all
// ids and shuffles after it.
std::string uuidText(SeededRandom& random) {
    static const char* kHex = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) text += '-';
        text += kHex[random.below(16)];
    }
    return text;
}

// A short tune of pentatonic notes, so every clip has its own sound.
struct Melody {
    // Frequencies in hertz, played one after another and then from the start again.
    std::vector<double> notes;
    double noteSeconds = 0.25;
    double seconds = 2;

    // The base lies on one of twelve semitone steps from 220 Hz up to about 415 Hz, and each of
    // the eight notes multiplies it by one of the ratios, so a note can reach twice the base. The
    // draws are made in a fixed order: base, note length, notes.
    static Melody make(SeededRandom& random, double seconds) {
        static const double kRatios[] = {1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3, 2.0};
        Melody melody;
        const double base = 220.0 * std::pow(2.0, static_cast<double>(random.below(12)) / 12.0);
        melody.noteSeconds = random.pick(std::vector<double>{0.2, 0.25, 1.0 / 3});
        melody.seconds = seconds;
        for (int i = 0; i < 8; ++i) melody.notes.push_back(base * kRatios[random.below(6)]);
        return melody;
    }

    // Depends on nothing but the index and the rate, so samples can be computed in any order. With
    // notes of 0.25 s, a time of 2.1 s falls in slot 8, which wraps to note 0, at 0.1 s into that
    // note.
    float sample(long index, int rate) const {
        const double t = static_cast<double>(index) / rate;
        const auto note = static_cast<std::size_t>(t / noteSeconds) % notes.size();
        const double local = std::fmod(t, noteSeconds);
        // Each note rises to full strength in 1/60 s and then dies away; at 0.1 s the factor is
        // exp(-0.6), about 0.55. The short rise avoids a click where one note follows another.
        const double envelope = std::min(1.0, local * 60) * std::exp(-local * 6);
        // Fades the whole tune in and out over 1/20 s at its two ends. The inner max keeps the
        // factor at 0 for samples past the end, where seconds - t is negative.
        const double edge = std::min({1.0, t * 20, std::max(0.0, seconds - t) * 20});
        const double f = notes[note];
        // A tone and its octave. Their sum stays within 0.75, and the halving below brings the
        // sample to at most 0.375, well clear of clipping.
        const double value = 0.55 * std::sin(2 * kPi * f * t) + 0.2 * std::sin(2 * kPi * 2 * f * t);
        return static_cast<float>(0.5 * value * envelope * edge);
    }
};

// Follows the convention of Task: an empty text means success, and a failure names the path. The
// file is written atomically, so a failed write does not leave half a picture under the final
// name.
std::string writeJPEG(const std::string& path, const CGImageRef& image, int quality = 86) {
    auto bytes = encodeJPEG(image, quality);
    if (!bytes) return path + ": cannot encode JPEG";
    NSError error;
    if (!writeFileAtomically(path, *bytes, &error)) return path + ": " + error.localizedDescription;
    return {};
}

std::string writePNG(const std::string& path, const CGImageRef& image) {
    auto bytes = encodePNG(image);
    if (!bytes) return path + ": cannot encode PNG";
    NSError error;
    if (!writeFileAtomically(path, *bytes, &error)) return path + ": " + error.localizedDescription;
    return {};
}

std::string writeText(const std::string& path, const std::string& text) {
    NSError error;
    if (!writeFileAtomically(path, text, &error)) return path + ": " + error.localizedDescription;
    return {};
}

// Builds the catalogue in order (so it depends on the seed alone) and collects the file jobs.
class Builder {
public:
    // The options are copied, so the queued jobs do not depend on the caller's object.
    Builder(std::string root, const ContentGenerator::Options& options)
        : root_(std::move(root)), options_(options), random_(options.seed) {}

    // The order is part of the result. authors() must run first because live() and staticContent()
    // read the avatar paths it collects, and live() draws from the shared generator before
    // staticContent(), so swapping them would change the ids and shuffled lists. The remaining
    // steps use generators of their own.
    json build() {
        authors();
        live();
        staticContent();
        templates();
        themes();
        pages();
        // isComplete() compares this number with kFormat, so a catalogue of another format is not
        // taken for finished content.
        catalog_["format"] = ContentGenerator::kFormat;
        catalog_["seed"] = options_.seed;
        return catalog_;
    }

    // The jobs hold a pointer to this Builder, which must stay alive and in place until they have
    // run.
    std::vector<Task>& tasks() { return tasks_; }

private:
    // Scales a nominal size, with a floor of 8 pixels: at a scale of 0.125, 240 becomes 30, while
    // 40 would become 5 and is raised to 8.
    int px(double size) const {
        return std::max(8, static_cast<int>(std::lround(size * options_.pictureScale)));
    }
    // Where a job writes. The catalogue keeps just the relative part, because the root is a
    // temporary folder that is moved once everything is done.
    std::string file(const std::string& relative) const { return root_ + "/cdn/" + relative; }
    // A separate generator for one item, derived from the seed, the kind and the index. Jobs can
    // thus run on any thread in any order with the same result, and the same kind and index give
    // the same sequence again, which the couple pictures rely on.
    SeededRandom itemRandom(const std::string& kind, long index) const {
        return SeededRandom::forItem(options_.seed, kind, index);
    }

    // A picture task: a scene in the style drawn by random, with a caption.
    void picture(const std::string& relative, int width, int height, SeededRandom random,
                 const std::string& caption, std::optional<std::uint32_t> base = std::nullopt,
                 bool png = false) {
        // Everything is captured by value, including copies of the texts passed by reference,
        // since the job runs long after the caller has returned. It is mutable because making the
        // style advances its own copy of the generator.
        tasks_.push_back([=, this]() mutable {
            const auto style = ArtPainter::makeStyle(random, base);
            auto image = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                ArtPainter::paintScene(cr, width, height, style, 0);
                ArtPainter::paintCaption(cr, width, height, caption, std::min(width, height) * 0.14, 0.5);
            });
            return png ? writePNG(file(relative), image) : writeJPEG(file(relative), image);
        });
    }

    // The paths are recorded at once and the pictures drawn later by the jobs. A path's position
    // equals the author's position in ContentWords::authors(), so one index picks both name and
    // avatar.
    void authors() {
        const auto& names = ContentWords::authors();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = "authors/author-" + std::to_string(i + 1) + ".jpg";
            authorAvatars_.push_back(path);
            const int size = px(120);
            tasks_.push_back([=, this] {
                auto random = itemRandom("author", static_cast<long>(i));
                const auto style = ArtPainter::makeStyle(random);
                auto image = ArtPainter::draw(
                    size, size, [&](cairo_t* cr) { ArtPainter::paintAvatar(cr, size, size, style); });
                return writeJPEG(file(path), image);
            });
        }
    }

    // Fills the live half of the catalogue: sorts, items, lists, tags and hot words. The texts and
    // links are settled here in order, while the clips and pictures are left to jobs that hold
    // copies of what they need.
    void live() {
        const auto& sorts = ContentWords::liveSorts();
        const auto& adjectives = ContentWords::adjectives();
        const auto& tagNames = ContentWords::tags();
        const auto& authorNames = ContentWords::authors();

        json sortList = json::array();
        for (std::size_t s = 0; s < sorts.size(); ++s) {
            // Sort ids count up from "31", and the same id is used for the image name, the item's
            // "sortId" and the key of the sort's list.
            const std::string id = std::to_string(31 + s);
            const std::string image = "sorts/sort-" + id + ".jpg";
            sortList.push_back({{"id", id}, {"image", image}, {"name", sorts[s].name}});
            picture(image, px(240), px(320), itemRandom("sort", static_cast<long>(s)), sorts[s].name);
        }

        json items = json::array();
        // Item ids by tag, in the same positions as tagNames; they go into the tags' entries once
        // all items exist.
        std::vector<std::vector<std::string>> tagItems(tagNames.size());
        json lists = json::object();
        const int width = options_.clipWidth, height = options_.clipHeight;
        // Rounds seconds times frames per second and keeps at least one frame: 1 s at 8 frames per
        // second is 8 frames.
        const int frameCount =
            std::max(1, static_cast<int>(std::lround(options_.clipSeconds * options_.fps)));
        for (int i = 0; i < options_.liveCount; ++i) {
            // Items are dealt to the sorts in turn, and round counts the finished turns. With five
            // sorts of four nouns, item 23 is in sort 3, round 4: noun 4 % 4 = 0 and adjective 4 /
            // 4 + 3 = 4. The adjective changes only after all nouns of the sort have been used, so
            // a sort's pairs of adjective and noun do not repeat early.
            const std::size_t sort = static_cast<std::size_t>(i) % sorts.size();
            const long round = i / static_cast<long>(sorts.size());
            const auto& nouns = sorts[sort].parts;
            const std::string title =
                adjectives[static_cast<std::size_t>(round / static_cast<long>(nouns.size()) +
                                                    static_cast<long>(sort)) %
                           adjectives.size()] +
                nouns[static_cast<std::size_t>(round) % nouns.size()];
            const std::string id = std::to_string(100001 + i);
            // The tags and author are drawn from this generator before the job copies it, so
            // another draw here would also change the item's picture and tune.
            auto random = itemRandom("live", i);
            std::vector<std::string> itemTags;
            const long firstTag = random.below(static_cast<long>(tagNames.size()));
            // An offset of 1 to n - 1 from the first tag, wrapped round, so the two tags differ.
            // With ten tags, a first tag of 9 and a draw of 0 give (9 + 1 + 0) % 10 = 0. It needs
            // at least two tag names, as the range of the draw would otherwise be empty.
            const long secondTag = (firstTag + 1 + random.below(static_cast<long>(tagNames.size()) - 1)) %
                                   static_cast<long>(tagNames.size());
            for (long tag : {firstTag, secondTag}) {
                itemTags.push_back(tagNames[static_cast<std::size_t>(tag)]);
                tagItems[static_cast<std::size_t>(tag)].push_back(id);
            }
            // Addresses are relative to the CDN folder and match the names the job below writes.
            // slideAdType is 1 for items 4, 13, 22 and so on.
            json item = {
                {"id", id},
                {"title", title},
                {"smallUrl", "live/live-" + id + "-s.jpg"},
                {"visitUrl", "live/live-" + id + ".jpg"},
                {"movUrl", "live/live-" + id + ".mp4"},
                {"statDataTypeKey", "liveWallpaper"},
                {"comType", "1"},
                {"slideAdType", i % 9 == 4 ? 1 : 0},
                {"sortId", sortList[sort]["id"]},
                {"keywords", json::array({sorts[sort].name, itemTags[0], itemTags[1]})},
            };
            // Some authors are unknown to the backend, as they are on the real one.
            if (i % 11 == 7) {
                // Items 7, 18, 29 and so on keep both keys with null values rather than losing
                // them, and make no author draw.
                item["authorAvatar"] = nullptr;
                item["authorName"] = nullptr;
            } else {
                const auto author =
                    static_cast<std::size_t>(random.below(static_cast<long>(authorNames.size())));
                item["authorAvatar"] = authorAvatars_[author];
                item["authorName"] = authorNames[author];
            }
            items.push_back(item);
            // The list springs up with its first item, so a sort that receives no items has no key
            // in liveLists.
            lists[sortList[sort]["id"].get<std::string>()].push_back(id);

            // Writes the clip, its still and a thumbnail, stopping at the first failure. Style and
            // melody are drawn from the same generator, so their order must stay.
            tasks_.push_back([=, this]() mutable {
                const auto style = ArtPainter::makeStyle(random);
                const auto melody = Melody::make(random, static_cast<double>(frameCount) / options_.fps);
                auto paintAt = [&](int w, int h, double t) {
                    // The size and time are captured by value because they are parameters of
                    // paintAt and end when it returns, before the painter runs. The style and
                    // title belong to the job and can be used by reference.
                    return [&, w, h, t](cairo_t* cr) {
                        ArtPainter::paintScene(cr, w, h, style, t);
                        ArtPainter::paintCaption(cr, w, h, title, h * 0.04, 0.86);
                    };
                };
                auto frameAt = [&](int w, int h, double t) {
                    return ArtPainter::draw(w, h, paintAt(w, h, t));
                };
                // The frames share their background and caption; only the shapes move.
                auto background = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                    ArtPainter::paintBackground(cr, width, height, style);
                });
                auto caption = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                    ArtPainter::paintCaption(cr, width, height, title, height * 0.04, 0.86);
                });
                if (!background || !caption) return std::string("out of memory");
                ClipEncoder::Settings settings;
                settings.width = width;
                settings.height = height;
                settings.fps = options_.fps;
                settings.frameCount = frameCount;
                std::string error;
                if (!ClipEncoder::write(
                        file("live/live-" + id + ".mp4"), settings,
                        [&](int k, CGImage& canvas) {
                            // Layers are painted from back to front, so the background must come
                            // first and the caption last. Frame k shows the shapes at k / fps
                            // seconds: frame 4 at 8 frames per second is at 0.5 s.
                            ArtPainter::drawInto(canvas, [&](cairo_t* cr) {
                                ArtPainter::paintImage(cr, *background);
                                ArtPainter::paintShapes(cr, width, height, style,
                                                        static_cast<double>(k) / options_.fps);
                                ArtPainter::paintImage(cr, *caption);
                            });
                        },
                        [&](long n, int rate) { return melody.sample(n, rate); }, &error)) {
                    return error;
                }
                // The still is drawn at time 0, the time of the clip's first frame, and at the
                // same size.
                if (auto failed = writeJPEG(file("live/live-" + id + ".jpg"), frameAt(width, height, 0));
                    !failed.empty()) {
                    return failed;
                }
                // A third of the size, but at least 8 pixels a side: 64 by 112 gives 21 by 37. The
                // thumbnail is drawn afresh at that size rather than shrunk from the still.
                const int thumbWidth = std::max(8, width / 3), thumbHeight = std::max(8, height / 3);
                return writeJPEG(file("live/live-" + id + "-s.jpg"), frameAt(thumbWidth, thumbHeight, 0), 80);
            });
        }

        std::vector<std::string> ids;
        for (const auto& item : items) ids.push_back(item["id"]);
        // Each list starts from a copy in id order, so ids itself stays sorted for the "new" list,
        // which is simply the reverse: the highest id comes first. Both shuffles draw from the
        // shared generator.
        auto hot = ids;
        random_.shuffle(hot);
        auto popular = ids;
        random_.shuffle(popular);
        lists["hot"] = hot;
        lists["1"] = popular;
        lists["new"] = json(std::vector<std::string>(ids.rbegin(), ids.rend()));

        // Tag ids count up from "501", in the order of tagNames, so tagItems[t] belongs to tag t.
        json tags = json::array();
        for (std::size_t t = 0; t < tagNames.size(); ++t) {
            tags.push_back(
                {{"syneretizeId", std::to_string(501 + t)}, {"name", tagNames[t]}, {"items", tagItems[t]}});
        }

        // Gathers the words in order of preference: tags, sorts, extra words, static categories. A
        // word that occurs twice keeps its first place, which is why the list is searched instead
        // of being passed through a sorted set. Ids are given after that, so they run from "701"
        // without gaps.
        std::vector<std::string> words = tagNames;
        for (const auto& sort : sorts) words.push_back(sort.name);
        for (const auto& word : ContentWords::extraHotWords()) words.push_back(word);
        for (const auto& category : ContentWords::staticCategories()) words.push_back(category.name);
        std::vector<std::string> unique;
        for (const auto& word : words) {
            if (std::find(unique.begin(), unique.end(), word) == unique.end()) unique.push_back(word);
        }
        json hotWords = json::array();
        for (std::size_t w = 0; w < unique.size(); ++w) {
            hotWords.push_back({{"id", std::to_string(701 + w)}, {"name", unique[w]}});
        }

        catalog_["live"] = items;
        catalog_["liveSorts"] = sortList;
        catalog_["liveLists"] = lists;
        catalog_["tags"] = tags;
        catalog_["hotWords"] = hotWords;
    }

    // One static picture (wallpaper, avatar, couple half or calendar background) and its thumbnail.
    json staticItem(const std::string& id, const std::string& name, const std::string& type,
                    const std::string& typeId, int width, int height, SeededRandom random,
                    std::optional<std::uint32_t> base, const std::string& caption, bool avatar, long index) {
        // Returns the catalogue entry and queues the job for its two pictures. The generator comes
        // by value, so the caller's own is not advanced. Keywords start out empty and are filled
        // in by the callers, which the job does not notice as it holds no need of them.
        const auto& authorNames = ContentWords::authors();
        const auto author = static_cast<std::size_t>(random.below(static_cast<long>(authorNames.size())));
        // Server times of the items, a couple of days apart.
        const long day = 1 + (index * 7) % 28, month = 1 + (index / 4) % 12, hour = (index * 5) % 24;
        json item = {
            {"id", id},
            {"sourceUrl", "static/static-" + id + ".jpg"},
            {"name", name},
            {"smallUrl", "static/static-" + id + "-s.jpg"},
            {"smallId", "s" + id},
            {"relationId", "r" + id},
            {"type", type},
            {"inTime", formatString("2023-%02ld-%02ldT%02ld:00:00.000+0000", month, day, hour)},
            {"typeId", typeId},
            {"headUrl", authorAvatars_[author]},
            {"source", authorNames[author]},
            {"keywords", json::array()},
        };
        // When a base colour is given, the style is made from it; otherwise it comes from the
        // generator alone. The author draw above has already advanced the generator that is copied
        // here.
        tasks_.push_back([=, this]() mutable {
            const auto style = ArtPainter::makeStyle(random, base);
            auto drawAt = [&](int w, int h) {
                return ArtPainter::draw(w, h, [&](cairo_t* cr) {
                    // An avatar has its caption low in the picture, at 0.82, and a scene has it
                    // higher up, at 0.3.
                    if (avatar)
                        ArtPainter::paintAvatar(cr, w, h, style);
                    else
                        ArtPainter::paintScene(cr, w, h, style, 0.6);
                    ArtPainter::paintCaption(cr, w, h, caption, std::min(w, h) * 0.09, avatar ? 0.82 : 0.3);
                });
            };
            if (auto failed = writeJPEG(file("static/static-" + id + ".jpg"), drawAt(width, height));
                !failed.empty()) {
                return failed;
            }
            return writeJPEG(file("static/static-" + id + "-s.jpg"),
                             drawAt(std::max(8, width / 3), std::max(8, height / 3)), 80);
        });
        return item;
    }

    // Builds the static half: categories, level-2 kinds with groups, colours, wallpapers, banners,
    // avatars, couples, calendars and the named lists. Each section adds its item ids to
    // collections under the id that clients ask for. Ids and shuffles come from the shared
    // generator, so the sections must keep their order for a seed to give the same catalogue.
    void staticContent() {
        const auto& categories = ContentWords::staticCategories();
        const auto& adjectives = ContentWords::adjectives();
        const auto& colours = ContentWords::colours();
        json collections = json::object();
        json categoryInfo = json::object();
        json groups = json::object();
        json items = json::array();

        // The path is part of the generator's kind, so icons with the same index in different
        // folders do not come out alike.
        auto icon = [&](const std::string& relative, const std::string& caption, long index,
                        std::optional<std::uint32_t> base = std::nullopt) {
            picture(relative, px(240), px(240), itemRandom("icon:" + relative, index), caption, base);
        };
        auto entry = [](const std::string& id, const std::string& name, const std::string& iconPath) {
            return json{{"id", id}, {"name", name}, {"icon", iconPath}};
        };

        // Static categories (the static tab and its sorts).
        json categoryEntries = json::array();
        std::vector<std::string> categoryIds;
        for (std::size_t c = 0; c < categories.size(); ++c) {
            categoryIds.push_back(uuidText(random_));
            const std::string iconPath = "categories/category-" + std::to_string(c + 1) + ".jpg";
            categoryEntries.push_back(entry(categoryIds.back(), categories[c].name, iconPath));
            icon(iconPath, categories[c].name, static_cast<long>(c));
            // Starting with an empty array makes the category known even if no wallpaper falls to
            // it.
            collections[categoryIds.back()] = json::array();
        }

        // Level 2 of the wallpaper and anime kinds, each with its groups.
        struct GroupSlot {
            // A group together with the level-2 kind it belongs to. The items stay empty until the
            // wallpapers are dealt out.
            std::string level2Id, level2Name, id, name;
            std::vector<std::string> items;
        };
        std::vector<GroupSlot> allGroups;
        // Returns the entries of the kinds and, on the way, appends their groups to allGroups. The
        // wallpaper kinds are handled before the anime kinds, and that order decides which
        // wallpapers each group gets.
        auto kindEntries = [&](const std::vector<ContentWords::Named>& kinds, const std::string& stem) {
            json entries = json::array();
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                const std::string id = uuidText(random_);
                const std::string iconPath = stem + std::to_string(k + 1) + ".jpg";
                entries.push_back(entry(id, kinds[k].name, iconPath));
                icon(iconPath, kinds[k].name, static_cast<long>(k));
                for (const auto& group : kinds[k].parts) {
                    allGroups.push_back(
                        {id, kinds[k].name, uuidText(random_), kinds[k].name + "·" + group, {}});
                }
            }
            return entries;
        };
        const json wallpaperKinds = kindEntries(ContentWords::wallpaperKinds(), "kinds/wallpaper-");
        const json animeKinds = kindEntries(ContentWords::animeKinds(), "kinds/anime-");

        json colourEntries = json::array();
        std::vector<std::string> colourIds;
        for (std::size_t c = 0; c < colours.size(); ++c) {
            colourIds.push_back(uuidText(random_));
            const std::string iconPath = "colours/colour-" + std::to_string(c + 1) + ".jpg";
            colourEntries.push_back(entry(colourIds.back(), colours[c].name, iconPath));
            // The icon has no caption and is painted from the colour it stands for.
            icon(iconPath, "", static_cast<long>(c), colours[c].rgb);
            collections[colourIds.back()] = json::array();
        }

        // Wallpapers.
        std::vector<std::string> wallpaperIds;
        const int width = px(720), height = px(1280);
        for (int i = 0; i < options_.staticCount; ++i) {
            // Deals wallpapers to categories in the same way as live() deals items to sorts, with
            // the same rule for adjective and noun.
            const std::size_t c = static_cast<std::size_t>(i) % categories.size();
            const long round = i / static_cast<long>(categories.size());
            const auto& nouns = categories[c].parts;
            std::string name = adjectives[static_cast<std::size_t>(round / static_cast<long>(nouns.size()) +
                                                                   static_cast<long>(c)) %
                                          adjectives.size()] +
                               nouns[static_cast<std::size_t>(round) % nouns.size()];
            const std::string caption = nouns[static_cast<std::size_t>(round) % nouns.size()];
            // Camera file names turn up as titles on the real backend too.
            if (i % 12 == 5) name = formatString("IMG_%04d.JPG", 1200 + i);
            auto random = itemRandom("static", i);
            // The colour drawn here is used three times: as the base of the picture, as a keyword
            // and as the colour collection the item joins, so that what is listed under a colour
            // was painted from it.
            const std::size_t colour =
                static_cast<std::size_t>(random.below(static_cast<long>(colours.size())));
            const std::string id = std::to_string(200001 + i);
            json item = staticItem(id, name, "1", categoryIds[c], width, height, random, colours[colour].rgb,
                                   caption, false, i);
            item["keywords"] = {categories[c].name, nouns[static_cast<std::size_t>(round) % nouns.size()],
                                colours[colour].name + "色"};
            // Groups receive wallpapers in turn: with six groups, the first gets items 0, 6 and
            // 12. Without any group the step is skipped, as the remainder would divide by zero.
            if (!allGroups.empty()) {
                auto& group = allGroups[static_cast<std::size_t>(i) % allGroups.size()];
                group.items.push_back(id);
                item["keywords"].push_back(group.name);
                item["keywords"].push_back(group.level2Name);
            }
            collections[categoryIds[c]].push_back(id);
            collections[colourIds[colour]].push_back(id);
            wallpaperIds.push_back(id);
            items.push_back(item);
        }

        // Describes each group by up to three thumbnails and the full picture of its first item as
        // cover; an empty group has no images and an empty cover. The level-2 collection is the
        // groups' items joined in group order.
        for (const auto& group : allGroups) {
            json images = json::array();
            std::string cover;
            for (std::size_t k = 0; k < group.items.size() && k < 3; ++k) {
                images.push_back({{"smallUrl", "static/static-" + group.items[k] + "-s.jpg"}});
            }
            if (!group.items.empty()) cover = "static/static-" + group.items.front() + ".jpg";
            groups[group.level2Id].push_back({{"categoryId", group.level2Id},
                                              {"groupId", group.id},
                                              {"groupName", group.name},
                                              {"images", images},
                                              {"groupImgUrl", cover}});
            collections[group.id] = group.items;
            for (const auto& id : group.items) collections[group.level2Id].push_back(id);
        }
        // A kind without groups or without wallpapers has got no key above, so it is given empty
        // arrays and stays a known id.
        for (const auto& kinds : {wallpaperKinds, animeKinds}) {
            for (const auto& kind : kinds) {
                if (!collections.contains(kind["id"].get<std::string>()))
                    collections[kind["id"].get<std::string>()] = json::array();
                if (!groups.contains(kind["id"].get<std::string>()))
                    groups[kind["id"].get<std::string>()] = json::array();
            }
        }

        // Banners of the home page: a handful of wallpapers each.
        json bannerEntries = json::array();
        for (std::size_t b = 0; b < ContentWords::banners().size(); ++b) {
            const std::string id = uuidText(random_);
            const std::string name = ContentWords::banners()[b];
            const std::string iconPath = "banners/banner-" + std::to_string(b + 1) + ".jpg";
            bannerEntries.push_back(entry(id, name, iconPath));
            picture(iconPath, px(750), px(300), itemRandom("banner", static_cast<long>(b)), name);
            // Shuffles a copy, which leaves wallpaperIds in id order for the lists built later.
            // The size is limited with min because resizing a shorter list to 8 would fill it up
            // with empty ids.
            auto picked = wallpaperIds;
            random_.shuffle(picked);
            picked.resize(std::min<std::size_t>(picked.size(), 8));
            collections[id] = picked;
            // The banner's name becomes a keyword of its wallpapers, so a search for the name
            // finds them. At this point items holds wallpapers alone.
            for (auto& item : items) {
                if (std::find(picked.begin(), picked.end(), item["id"].get<std::string>()) != picked.end()) {
                    item["keywords"].push_back(name);
                }
            }
        }

        // Avatars.
        json avatarEntries = json::array();
        std::vector<std::string> avatarCategoryIds, avatarIds;
        const auto& avatarNames = ContentWords::avatarCategories();
        for (std::size_t a = 0; a < avatarNames.size(); ++a) {
            avatarCategoryIds.push_back(uuidText(random_));
            const std::string iconPath = "categories/avatar-" + std::to_string(a + 1) + ".jpg";
            avatarEntries.push_back(entry(avatarCategoryIds.back(), avatarNames[a], iconPath));
            icon(iconPath, avatarNames[a], static_cast<long>(a));
            collections[avatarCategoryIds.back()] = json::array();
        }
        for (int i = 0; i < options_.avatarCount; ++i) {
            // Avatars go to the categories in turn and are numbered within each: with five
            // categories, item 12 is in category 2 and has number 12 / 5 + 1 = 3.
            const std::size_t a = static_cast<std::size_t>(i) % avatarNames.size();
            const std::string id = std::to_string(300001 + i);
            json item = staticItem(id, avatarNames[a] + " " + std::to_string(i / avatarNames.size() + 1), "2",
                                   avatarCategoryIds[a], px(400), px(400), itemRandom("avatar", i),
                                   std::nullopt, "", true, i);
            item["keywords"] = {avatarNames[a], "头像"};
            collections[avatarCategoryIds[a]].push_back(id);
            avatarIds.push_back(id);
            items.push_back(item);
        }

        // Couple sets: two pictures in one style, neighbours in the list.
        std::vector<std::string> coupleIds;
        const auto& captions = ContentWords::coupleCaptions();
        for (int pair = 0; pair < options_.coupleCount; ++pair) {
            // This generator just picks the base colour. Both halves then start again from the
            // same kind and index with that colour, which gives them the same style and author, so
            // they differ in their captions.
            auto random = itemRandom("couple", pair);
            const std::uint32_t base = ContentWords::colours()[static_cast<std::size_t>(random.below(
                                                                   static_cast<long>(colours.size())))]
                                           .rgb;
            const auto& words = captions[static_cast<std::size_t>(pair) % captions.size()];
            for (int half = 0; half < 2; ++half) {
                // The halves have consecutive ids: pair 3 has 400007 and 400008. They are pushed
                // one after the other, and the couple list keeps them side by side.
                const std::string id = std::to_string(400001 + pair * 2 + half);
                const std::string caption = half ? words.second : words.first;
                json item = staticItem(id, caption, "3", "couple", width, height, itemRandom("couple", pair),
                                       base, caption, false, pair * 2 + half);
                item["keywords"] = {"情侣", caption};
                coupleIds.push_back(id);
                items.push_back(item);
            }
        }

        std::vector<std::string> calendarIds;
        for (int i = 0; i < options_.calendarCount; ++i) {
            const std::string id = std::to_string(500001 + i);
            json item = staticItem(id, "日历背景 " + std::to_string(i + 1), "4", "calendar", width, height,
                                   itemRandom("calendar", i), std::nullopt, "", false, i);
            item["keywords"] = {"日历"};
            calendarIds.push_back(id);
            items.push_back(item);
        }

        // All three lists are shuffled copies made with the shared generator. Featured keeps half
        // of the wallpapers, rounded down, so 11 would give 5.
        auto hot = wallpaperIds;
        random_.shuffle(hot);
        auto featured = wallpaperIds;
        random_.shuffle(featured);
        featured.resize(featured.size() / 2);
        auto featuredAvatars = avatarIds;
        random_.shuffle(featuredAvatars);
        // The build's list ids name these: hot, featured, calendar backgrounds, couple sets, latest.
        collections["list:0"] = hot;
        collections["list:1"] = featured;
        collections["list:2"] = calendarIds;
        collections["list:3"] = coupleIds;
        collections["list:4"] = json(std::vector<std::string>(wallpaperIds.rbegin(), wallpaperIds.rend()));
        collections["featuredAvatars"] = featuredAvatars;

        // The keys are slots of the category table, not ids a client sends. Slots "1" and "2" have
        // the same entries, as do "3" and "5", so their category ids lead to the same collections.
        categoryInfo["0"] = bannerEntries;
        categoryInfo["1"] = categoryEntries;
        categoryInfo["2"] = categoryEntries;
        categoryInfo["3"] = avatarEntries;
        categoryInfo["4"] = wallpaperKinds;
        categoryInfo["5"] = avatarEntries;
        categoryInfo["6"] = animeKinds;
        categoryInfo["7"] = colourEntries;

        catalog_["static"] = items;
        catalog_["collections"] = collections;
        catalog_["categoryInfo"] = categoryInfo;
        catalog_["groups"] = groups;
    }

    // Lists the templates and queues one job for each, which makes the archive, the preview movie
    // and the cover. Names repeat when there are more templates than names, but the ids, counted
    // from 9001, do not.
    void templates() {
        json list = json::array();
        const auto& names = ContentWords::templates();
        const int width = options_.clipWidth, height = options_.clipHeight;
        const int frameCount =
            std::max(1, static_cast<int>(std::lround(options_.clipSeconds * options_.fps)));
        for (int i = 0; i < options_.templateCount; ++i) {
            const auto& name = names[static_cast<std::size_t>(i) % names.size()];
            const std::string id = std::to_string(9001 + i);
            const std::string folder = "templates/template-" + id;
            list.push_back({{"nameCn", name.chinese},
                            {"nameEn", name.english},
                            {"url", folder + ".zip"},
                            {"logUrl", folder + "-cover.jpg"},
                            {"param1", id},
                            {"param2", folder + "-preview.mp4"}});
            tasks_.push_back([=, this] {
                auto random = itemRandom("template", i);
                const auto style = ArtPainter::makeStyle(random);
                const auto melody = Melody::make(random, static_cast<double>(frameCount) / options_.fps);
                ClipEncoder::Settings settings;
                settings.width = width;
                settings.height = height;
                settings.fps = options_.fps;
                settings.frameCount = frameCount;
                auto background = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                    ArtPainter::paintBackground(cr, width, height, style);
                });
                if (!background) return std::string("out of memory");
                // The colour movie and the mask below use the same style and the same time k /
                // fps, so that the shapes in the two movies line up frame by frame.
                auto colour = [&](int k, CGImage& canvas) {
                    ArtPainter::drawInto(canvas, [&](cairo_t* cr) {
                        ArtPainter::paintImage(cr, *background);
                        ArtPainter::paintShapes(cr, width, height, style,
                                                static_cast<double>(k) / options_.fps);
                    });
                };
                auto mask = [&](int k, CGImage& canvas) {
                    ArtPainter::drawInto(canvas, [&](cairo_t* cr) {
                        ArtPainter::paintMask(cr, width, height, style,
                                              static_cast<double>(k) / options_.fps);
                    });
                };
                auto sound = [&](long n, int rate) { return melody.sample(n, rate); };
                // A folder for this template's unpacked parts, inside the templates folder. Its
                // name contains the id, so jobs running side by side do not share it.
                const std::string work = file(folder);
                NSFileManager::defaultManager().createDirectoryAtPath(work, true);
                std::string error;
                // The movies share size, rate and frame count; the mask has no sound. If the
                // colour movie fails, the mask is not attempted and error still holds the first
                // message.
                if (!ClipEncoder::write(work + "/mvRGB.mp4", settings, colour, sound, &error) ||
                    !ClipEncoder::write(work + "/mvAlpha.mp4", settings, mask, {}, &error)) {
                    return error;
                }
                // An area over the full width that starts a fifth of the way down and takes three
                // fifths of the height: for a height of 112, y is 22 and the height 67.
                const json placement = {{"data",
                                         {{"x", 0},
                                          {"y", std::lround(height * 0.2)},
                                          {"width", width},
                                          {"height", std::lround(height * 0.6)}}}};
                if (auto failed = writeText(work + "/mvJson.json", placement.dump()); !failed.empty())
                    return failed;
                // The parts lie at the top of the archive, without the folder in their names. This
                // must come before the colour movie is moved away below.
                if (!ZipArchiveWriter::write(file(folder + ".zip"),
                                             {{"mvRGB.mp4", work + "/mvRGB.mp4"},
                                              {"mvAlpha.mp4", work + "/mvAlpha.mp4"},
                                              {"mvJson.json", work + "/mvJson.json"}},
                                             &error)) {
                    return error;
                }
                // The preview is the colour movie itself; the unpacked files are not served.
                NSFileManager::defaultManager().removeItemAtPath(file(folder + "-preview.mp4"));
                if (!NSFileManager::defaultManager().moveItemAtPath(work + "/mvRGB.mp4",
                                                                    file(folder + "-preview.mp4"))) {
                    return folder + ": cannot keep the preview";
                }
                // Once the archive is written and the preview moved out, the mask, the JSON and
                // the folder itself are no longer needed.
                NSFileManager::defaultManager().removeItemAtPath(work);
                auto cover = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                    ArtPainter::paintScene(cr, width, height, style, 0.5);
                    ArtPainter::paintCaption(cr, width, height, name.chinese, height * 0.06, 0.5);
                });
                return writeJPEG(file(folder + "-cover.jpg"), cover);
            });
        }
        catalog_["templates"] = list;
    }

    // Each theme has a folder numbered from 1, which generate() creates before the jobs run. One
    // random colour is the base of all its pictures, so they belong together, while their shapes
    // come from separate generators.
    void themes() {
        json list = json::array();
        const auto& names = ContentWords::themes();
        const auto& apps = ContentWords::apps();
        for (int t = 0; t < options_.themeCount; ++t) {
            const std::string name = names[static_cast<std::size_t>(t) % names.size()];
            const std::string folder = "themes/theme-" + std::to_string(t + 1) + "/";
            auto random = itemRandom("theme", t);
            const std::uint32_t base = static_cast<std::uint32_t>(random.below(0x1000000));
            // The first theme's icon has a Chinese file name, so its address must be escaped to load.
            const std::string head = folder + (t == 0 ? "主题图标.jpg" : "head.jpg");
            json theme = {{"mainListName", name}, {"headImg", head}};
            // Three bytes are one Chinese character in UTF-8, so the caption is the first
            // character of the theme's name.
            picture(head, px(160), px(160), itemRandom("theme-head", t), name.substr(0, 3), base);
            // Two pictures of each kind. The download pictures are full size and without a
            // caption; the other two kinds are half as wide and high and show the theme's name.
            // The arrays come into being with the first path added.
            for (const char* kind : {"mainListImg", "insideListImg", "downloadListImg"}) {
                const bool full = std::string(kind) == "downloadListImg";
                for (int k = 1; k <= 2; ++k) {
                    const std::string path = folder + kind + "-" + std::to_string(k) + ".jpg";
                    theme[kind].push_back(path);
                    picture(path, full ? px(720) : px(360), full ? px(1280) : px(640),
                            itemRandom(folder + kind, k), full ? "" : name, base);
                }
            }
            // Set explicitly so that the key holds an array even if there are no apps.
            theme["iconList"] = json::array();
            for (std::size_t a = 0; a < apps.size(); ++a) {
                const std::string path = folder + "icon-" + std::to_string(a + 1) + ".png";
                theme["iconList"].push_back({{"appid", apps[a].appId},
                                             {"name", apps[a].name},
                                             {"icon", path},
                                             {"bundleid", apps[a].bundleId},
                                             {"url", apps[a].url}});
                // The app's first character on the theme's colours.
                const std::string initial = apps[a].name.substr(0, (apps[a].name[0] & 0x80) ? 3 : 1);
                picture(path, px(120), px(120), itemRandom(folder + "icon", static_cast<long>(a)), initial,
                        base, true);
            }
            list.push_back(theme);
        }
        catalog_["themes"] = list;
    }

    // Queues the HTML pages and the pictures they show, and names them in the catalogue by the
    // setting each one serves.
    void pages() {
        const std::string style =
            "<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
            "<style>body{font-family:sans-serif;margin:16px;line-height:1.6;color:#26243A}"
            "h1{font-size:20px}h2{font-size:16px;margin-top:20px}img{width:100%;border-radius:8px}</style>";
        // The style sheet is written into the page itself, so a page needs no other file but its
        // pictures.
        auto page = [&](const std::string& title, const std::string& body) {
            return "<!DOCTYPE html><html lang=\"zh-CN\"><head>" + style + "<title>" + title +
                   "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>\n";
        };
        const std::string privacy =
            page("隐私政策",
                 "<p>"
                 "本应用尊重并保护所有用户的个人隐私。为了向您提供壁纸浏览、下载和收藏服务，我们会按照本政策"
                 "收集和使用您的部分信息。</p>"
                 "<h2>一、我们收集的信息</"
                 "h2><p>"
                 "设备型号、系统版本、应用版本和设备标识，用于统计和保障服务安全；您收藏的壁纸，用于在不同页"
                 "面同步收藏状态。</p>"
                 "<h2>二、信息的使用</"
                 "h2><p>我们仅在提供服务所必需的范围内使用上述信息，不会向第三方出售您的个人信息。</p>"
                 "<h2>三、相册权限</"
                 "h2><p>保存壁纸和制作动态壁纸时需要访问您的相册，您可以随时在系统设置中关闭。</p>"
                 "<h2>四、联系我们</h2><p>如对本政策有任何疑问，请通过应用内的意见反馈与我们联系。</p>");
        const std::string agreement =
            page("用户协议",
                 "<p>欢迎使用本应用。在使用本应用提供的各项服务前，请您仔细阅读并充分理解本协议。</p>"
                 "<h2>一、服务内容</"
                 "h2><p>本应用为用户提供动态壁纸、静态壁纸、头像和主题的浏览、下载与制作服务。</p>"
                 "<h2>二、用户行为规范</h2><p>用户不得利用本应用制作、上传或传播违反法律法规的内容。</p>"
                 "<h2>三、知识产权</h2><p>本应用中的壁纸素材仅供个人欣赏使用，未经授权不得用于商业用途。</p>"
                 "<h2>四、协议的变更</h2><p>我们可能适时修订本协议，修订后的协议将在应用内公布。</p>");
        // Returns the page's text and also queues a picture for each step. The address in the page
        // is relative to the page, "img/...", while the job writes under "pages/img/...", so the
        // pages work under any CDN base without being rewritten.
        auto tutorial = [&](const std::string& title, const std::string& stem,
                            const std::vector<std::string>& steps) {
            std::string body = "<p>按照下面的步骤操作即可完成设置：</p>";
            for (std::size_t s = 0; s < steps.size(); ++s) {
                const std::string image = "img/" + stem + "-" + std::to_string(s + 1) + ".jpg";
                body += "<h2>第" + std::to_string(s + 1) + "步</h2><p>" + steps[s] + "</p><img src=\"" +
                        image + "\" alt=\"\">";
                picture("pages/" + image, px(360), px(640),
                        itemRandom("tutorial-" + stem, static_cast<long>(s)),
                        "第" + std::to_string(s + 1) + "步");
            }
            return page(title, body);
        };
        const std::string themeTutorial = tutorial(
            "主题安装教程", "theme",
            {"在主题详情页点击“安装”，选择想要替换的应用图标。", "在弹出的页面中点击“允许”，下载描述文件。",
             "打开“设置”，点击“已下载描述文件”，然后点击“安装”。"});
        const std::vector<std::pair<std::string, std::string>> files = {
            {"pages/privacy.html", privacy},
            {"pages/agreement.html", agreement},
            {"pages/theme-tutorial.html", themeTutorial},
        };
        for (const auto& [path, text] : files) {
            // Path and text are copied into the job under their own names, because files is gone
            // by the time the job runs.
            tasks_.push_back([this, path = path, text = text] { return writeText(file(path), text); });
        }
        // The widget tutorial is one tall picture with its three steps.
        const int width = px(750), height = px(1800);
        tasks_.push_back([=, this] {
            auto random = itemRandom("tutorial-widget", 0);
            const auto style = ArtPainter::makeStyle(random);
            const std::vector<std::string> steps = {"第1步 选择小组件样式和背景，点击保存",
                                                    "第2步 长按主屏幕空白处进入编辑状态",
                                                    "第3步 点击左上角“+”添加本应用的小组件"};
            auto image = ArtPainter::draw(width, height, [&](cairo_t* cr) {
                ArtPainter::paintScene(cr, width, height, style, 0);
                ArtPainter::paintCaption(cr, width, height, "小组件添加教程", width * 0.07, 0.08);
                // The steps stand at 0.3, 0.55 and 0.8 of the height, below the heading at 0.08.
                for (std::size_t k = 0; k < steps.size(); ++k) {
                    ArtPainter::paintCaption(cr, width, height, steps[k], width * 0.045,
                                             0.3 + 0.25 * static_cast<double>(k));
                }
            });
            return writePNG(file("pages/widget-tutorial.png"), image);
        });
        // The keys are the setting names by which pageFile() is asked for a page.
        catalog_["pages"] = {{"privacyPolicyUrl", "pages/privacy.html"},
                             {"userAgreementUrl", "pages/agreement.html"},
                             {"themeTutorialUrl", "pages/theme-tutorial.html"},
                             {"widgetTutorialUrl", "pages/widget-tutorial.png"}};
    }

    std::string root_;
    ContentGenerator::Options options_;
    // The shared sequence for ids and shuffles. It is used while building and not by the jobs,
    // since draws from several threads would make the result depend on timing.
    SeededRandom random_;
    json catalog_ = json::object();
    std::vector<Task> tasks_;
    std::vector<std::string> authorAvatars_;
};

// Runs the jobs on every core; the first error stops the others from taking new jobs.
std::string runTasks(std::vector<Task>& tasks) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::string firstError;
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (;;) {
            // The atomic counter hands each index to one thread, so no job runs twice. It may run
            // past the end; the check that follows catches this.
            const std::size_t index = next++;
            if (index >= tasks.size() || failed) return;
            std::string error = tasks[index]();
            if (!error.empty()) {
                // Several jobs may fail at nearly the same moment, so the text is written under
                // the lock and later errors are dropped. Jobs already running are left to finish.
                std::lock_guard lock(mutex);
                if (firstError.empty()) firstError = error;
                failed = true;
            }
        }
    };
    // hardware_concurrency() may answer 0 when it cannot tell, which the clamp turns into 1. The
    // calling thread works too, so a count of 8 starts seven more threads.
    const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(worker);
    worker();
    // The workers use this function's local variables by reference, so all must have ended before
    // firstError is read and the function returns.
    for (auto& thread : threads) thread.join();
    return firstError;
}

}  // namespace

// A small set: clips of one second at 8 frames per second, so 8 frames of 64 by 112, and pictures
// at an eighth of their size, 720 by 1280 becoming 90 by 160. Two couples mean four pictures. The
// seed keeps its default.
ContentGenerator::Options ContentGenerator::Options::compact() {
    Options options;
    options.liveCount = 8;
    options.staticCount = 10;
    options.avatarCount = 4;
    options.coupleCount = 2;
    options.calendarCount = 2;
    options.templateCount = 1;
    options.themeCount = 1;
    options.clipWidth = 64;
    options.clipHeight = 112;
    options.fps = 8;
    options.clipSeconds = 1;
    options.pictureScale = 0.125;
    return options;
}

// Parsing is told not to throw, so damaged text gives a value that is not an object and the answer
// is false, as it is for a missing file. Raising kFormat makes existing folders count as
// incomplete, and generate() then builds them anew.
bool ContentGenerator::isComplete(const std::string& contentDir) {
    auto text = NSFileManager::defaultManager().contentsAtPath(contentDir + "/catalog.json");
    if (!text) return false;
    auto catalog = json::parse(*text, nullptr, false);
    return catalog.is_object() && catalog.value("format", 0) == kFormat;
}

// Returns true as soon as complete content is in place, whether made by this call or found there.
// On failure the reason goes to error, if one was given.
bool ContentGenerator::generate(const std::string& contentDir, const Options& options, std::string* error) {
    auto& files = NSFileManager::defaultManager();
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    const std::filesystem::path target(contentDir);
    // A bare name such as "content" has no parent path, so the current folder stands in for it.
    const std::string parent = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    files.createDirectoryAtPath(parent, true);
    // Servers sharing a data folder start together in tests; one generates, the others wait for it.
    const std::string lockPath = contentDir + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return fail("cannot create " + lockPath);
    // Releases the lock on each of the many ways out of the function.
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }  // closing releases the lock
    } unlock{lock};
    // Waits until the lock is free. A signal can interrupt the wait, in which case it is simply
    // taken up again; other errors end the attempt.
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) return fail("cannot lock " + lockPath);
    }
    // Checked after the lock is held, so a process that had to wait finds the finished content and
    // does not build it again. The check covers the format alone: a folder made with another seed
    // or other options is kept.
    if (isComplete(contentDir)) return true;
    if (files.fileExistsAtPath(contentDir) && !setAsideDamagedFile(contentDir)) {
        return fail("cannot set aside the incomplete folder " + contentDir);
    }
    // Sibling folders of our own; what an interrupted run left there is ours to remove (the lock
    // keeps every other generator out).
    const std::string stem = target.filename().string() + ".building-";
    for (const auto& name : files.contentsOfDirectoryAtPath(parent)) {
        if (name.rfind(stem, 0) == 0) files.removeItemAtPath((std::filesystem::path(parent) / name).string());
    }
    // As a sibling of the final folder it lies under the same parent, so finishing is a move of
    // the folder and not a copy of its files.
    const std::string building = contentDir + ".building-" + std::to_string(getpid());
    // The jobs write files without creating these folders, so they must exist beforehand. Creating
    // "pages/img" also creates "pages", where the HTML pages go.
    for (const char* folder : {"live", "static", "sorts", "categories", "kinds", "colours", "banners",
                               "authors", "templates", "themes", "pages/img"}) {
        NSError folderError;
        if (!files.createDirectoryAtPath(building + "/cdn/" + folder, true, &folderError)) {
            return fail(building + ": " + folderError.localizedDescription);
        }
    }
    Builder builder(building, options);
    const json catalog = builder.build();
    // The names must match those in Builder::themes(), which also count from 1, and the folders
    // must be there before the jobs start.
    for (int t = 0; t < options.themeCount; ++t) {
        files.createDirectoryAtPath(building + "/cdn/themes/theme-" + std::to_string(t + 1), true);
    }
    // One failed job discards the whole building folder, so partial content does not reach the
    // final place.
    if (std::string failed = runTasks(builder.tasks()); !failed.empty()) {
        files.removeItemAtPath(building);
        return fail(failed);
    }
    // Written after all jobs have succeeded, as isComplete() takes this file as the sign that the
    // rest is there.
    if (std::string failed = writeText(building + "/catalog.json", catalog.dump(1)); !failed.empty()) {
        files.removeItemAtPath(building);
        return fail(failed);
    }
    NSError moveError;
    // The last step, which makes the finished folder appear under its final name. Until then a
    // reader finds no content there rather than half of it.
    if (!files.moveItemAtPath(building, contentDir, &moveError)) {
        files.removeItemAtPath(building);
        // Another process sharing the folder may have finished first; its content is the same.
        if (isComplete(contentDir)) return true;
        return fail(contentDir + ": " + moveError.localizedDescription);
    }
    return true;
}
