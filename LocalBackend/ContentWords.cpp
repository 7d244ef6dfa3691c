/*
 * Serves the fixed word lists of the sample content as read-only tables. Each table is a
 * function-local static: the first call builds it, C++ lets concurrent first callers wait for that
 * one construction, and later calls return a reference to the same object without copying. No
 * order of calls is needed, and no table depends on another at run time. Where a word stands in
 * several tables it is typed out in each, so a renamed word has to be changed in all of them by
 * hand.
 */
#include "LocalBackend/ContentWords.hpp"

// Six sorts with six nouns each. The nested braces fill Named in member order, the name first and
// then its parts, so a sort added without an inner list would have empty parts. Lengths are best
// read from the vectors, since nothing here fixes them at six.
const std::vector<ContentWords::Named>& ContentWords::liveSorts() {
    static const std::vector<Named> kSorts = {
        {"风景", {"海边日落", "山间云海", "森林晨光", "湖面倒影", "麦田微风", "雪山之巅"}},
        {"动漫", {"樱花少女", "夏日祭典", "魔法森林", "天空之城", "星空列车", "剑与远方"}},
        {"萌宠", {"橘猫午睡", "柴犬微笑", "小兔跳跳", "仓鼠干饭", "企鹅散步", "熊猫打滚"}},
        {"星空", {"银河流转", "流星雨夜", "极光之舞", "月下独酌", "星轨旋转", "宇宙漫游"}},
        {"城市", {"霓虹街头", "雨夜街灯", "城市天际线", "地铁时光", "夜色长桥", "街角咖啡"}},
        {"创意", {"流体渐变", "几何律动", "像素世界", "彩色泡泡", "光影涟漪", "抽象线条"}},
    };
    return kSorts;
}

const std::vector<std::string>& ContentWords::adjectives() {
    static const std::vector<std::string> kWords = {"治愈系", "清新", "炫酷",   "唯美",
                                                    "梦幻",   "温柔", "安静的", "浪漫"};
    return kWords;
}

// Four of these words also stand in adjectives() (清新, 炫酷, 唯美, 梦幻), but 治愈 here is a different
// string from 治愈系 there, so an exact comparison between the two lists does not match them.
const std::vector<std::string>& ContentWords::tags() {
    static const std::vector<std::string> kWords = {"治愈", "清新",   "炫酷", "唯美",
                                                    "可爱", "氛围感", "简约", "梦幻"};
    return kWords;
}

// Shares names with liveSorts(), such as 风景 and 动漫, but with other parts. A name is therefore
// unique only within its own table and cannot tell on its own which table an entry came from.
const std::vector<ContentWords::Named>& ContentWords::staticCategories() {
    static const std::vector<Named> kCategories = {
        {"风景", {"远山", "海浪", "晚霞", "原野", "瀑布", "星河"}},
        {"插画", {"小屋", "灯塔", "热气球", "纸飞机", "鲸鱼", "花园"}},
        {"简约", {"线条", "色块", "圆点", "渐变", "留白", "几何"}},
        {"动漫", {"少年", "少女", "猫耳", "魔法", "校园", "夏天"}},
        {"萌宠", {"猫咪", "狗狗", "兔子", "仓鼠", "鹦鹉", "小鹿"}},
        {"文字", {"早安", "加油", "晚安", "热爱", "自由", "勇敢"}},
    };
    return kCategories;
}

const std::vector<std::string>& ContentWords::banners() {
    static const std::vector<std::string> kWords = {"夏日清凉", "治愈系插画", "极简主义", "星空物语"};
    return kWords;
}

const std::vector<std::string>& ContentWords::avatarCategories() {
    static const std::vector<std::string> kWords = {"男生头像", "女生头像", "情侣头像", "卡通头像"};
    return kWords;
}

// The parts differ in number: three groups for the first three kinds and eight for the last, so
// code must not assume one length for all.
const std::vector<ContentWords::Named>& ContentWords::wallpaperKinds() {
    static const std::vector<Named> kKinds = {
        {"风景", {"海边", "雪山", "森林"}},
        {"城市", {"夜景", "街拍", "建筑"}},
        {"植物", {"花卉", "绿植", "落叶"}},
        // More groups than a section shows folded.
        {"节日", {"春节", "元宵", "端午", "七夕", "中秋", "国庆", "圣诞", "元旦"}},
    };
    return kKinds;
}

// Uneven in the same way: two groups for the first three kinds, five for the last.
const std::vector<ContentWords::Named>& ContentWords::animeKinds() {
    static const std::vector<Named> kKinds = {
        {"热血", {"少年", "战斗"}},
        {"治愈", {"日常", "田园"}},
        {"萌系", {"Q版", "少女"}},
        {"机甲", {"高达", "战舰", "装甲", "星际", "未来"}},
    };
    return kKinds;
}

// Colours are packed as 0xRRGGBB with no alpha byte. For 红, 0xF9423B gives red 0xF9 = 249, green
// 0x42 = 66 and blue 0x3B = 59.
const std::vector<ContentWords::Colour>& ContentWords::colours() {
    static const std::vector<Colour> kColours = {
        {"黑", 0x272829}, {"褐", 0x5C4400}, {"灰", 0xD4D5D6}, {"白", 0xFFFFFF},
        {"红", 0xF9423B}, {"橙", 0xFB722F}, {"粉", 0xFC9493}, {"黄", 0xFDD225},
        {"紫", 0xDD89F9}, {"绿", 0x91DD6B}, {"蓝", 0x50AEFF},
    };
    return kColours;
}

const std::vector<std::string>& ContentWords::authors() {
    static const std::vector<std::string> kWords = {"小鹿", "星河", "阿木", "橘子汽水",
                                                    "南风", "柚子", "白桃", "青柠"};
    return kWords;
}

// Each word here repeats a noun from liveSorts() or staticCategories(): the first six are live
// nouns, the last two (晚霞, 早安) static ones. Changing a noun there without changing it here breaks
// that match.
const std::vector<std::string>& ContentWords::extraHotWords() {
    static const std::vector<std::string> kWords = {"海边日落", "极光之舞", "橘猫午睡", "霓虹街头",
                                                    "樱花少女", "流体渐变", "晚霞",     "早安"};
    return kWords;
}

// Twelve pairs, as many as the default coupleCount of the generator's options. The two halves of a
// pair belong together and their order counts.
const std::vector<std::pair<std::string, std::string>>& ContentWords::coupleCaptions() {
    static const std::vector<std::pair<std::string, std::string>> kPairs = {
        {"山有木兮", "心悦君兮"}, {"你是我的", "独家记忆"}, {"一生一世", "一双人"},     {"晚风", "和你"},
        {"星河滚烫", "你是理想"}, {"偏偏", "是你"},         {"岁岁", "年年"},           {"日出", "日落"},
        {"小熊", "小兔"},         {"咖啡", "牛奶"},         {"左边的月亮", "右边的星"}, {"早安", "晚安"},
    };
    return kPairs;
}

const std::vector<ContentWords::TemplateName>& ContentWords::templates() {
    static const std::vector<TemplateName> kNames = {
        {"爱心飘落", "Falling hearts"}, {"星光闪烁", "Twinkling stars"}, {"花瓣雨", "Petal rain"},
        {"梦幻泡泡", "Dream bubbles"},  {"海浪翻涌", "Rolling waves"},   {"流光溢彩", "Flowing light"},
    };
    return kNames;
}

const std::vector<std::string>& ContentWords::themes() {
    static const std::vector<std::string> kWords = {"极简黑白", "马卡龙", "赛博霓虹",
                                                    "森系绿意", "落日橘", "海盐蓝"};
    return kWords;
}

// The four strings are filled by position as appId, name, bundleId, url. All have the same type,
// so two swapped values would still compile.
const std::vector<ContentWords::App>& ContentWords::apps() {
    static const std::vector<App> kApps = {
        {"414478124", "微信", "com.tencent.xin", "weixin://"},
        {"444934666", "QQ", "com.tencent.mqq", "mqq://"},
        {"333206289", "支付宝", "com.alipay.iphoneclient", "alipay://"},
        {"387682726", "淘宝", "com.taobao.taobao4iphone", "taobao://"},
        {"1142110895", "抖音", "com.ss.iphone.ugc.Aweme", "snssdk1128://"},
        {"350962117", "微博", "com.sina.weibo", "sinaweibo://"},
        {"1044283059", "小红书", "com.xingin.discover", "xhsdiscover://"},
        {"736536022", "哔哩哔哩", "tv.danmaku.bilianime", "bilibili://"},
    };
    return kApps;
}
