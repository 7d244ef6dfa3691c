#pragma once
// The words the sample content is made of: names of sorts, tags, categories, groups and colours,
// wallpaper titles, authors, hot words, couple captions, templates, themes and their apps.

#include <cstdint>
#include <string>
#include <vector>

class ContentWords {
public:
    struct Named {
        std::string name;
        std::vector<std::string> parts;  // nouns of a sort, groups of a category
    };
    struct Colour {
        std::string name;
        std::uint32_t rgb;
    };
    struct App {
        std::string appId, name, bundleId, url;
    };
    struct TemplateName {
        std::string chinese, english;
    };

    static const std::vector<Named>& liveSorts();  // each with its title nouns
    static const std::vector<std::string>& adjectives();
    static const std::vector<std::string>& tags();
    static const std::vector<Named>& staticCategories();  // each with its title nouns
    static const std::vector<std::string>& banners();
    static const std::vector<std::string>& avatarCategories();
    static const std::vector<Named>& wallpaperKinds();  // level-2 categories with their groups
    static const std::vector<Named>& animeKinds();
    static const std::vector<Colour>& colours();
    static const std::vector<std::string>& authors();
    static const std::vector<std::string>& extraHotWords();
    static const std::vector<std::pair<std::string, std::string>>& coupleCaptions();
    static const std::vector<TemplateName>& templates();
    static const std::vector<std::string>& themes();
    static const std::vector<App>& apps();
};
