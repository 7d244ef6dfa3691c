/*
 * Checks the encryption of requests and answers from the server's side, using the local private
 * keys and independent helpers. Content requests keep their fields readable and add a cipher text
 * under key A with a sign over it; public-service requests put everything into one field under key
 * B. Configuration answers run the other way: the helper encrypts them with AES and the
 * application must decrypt or refuse them. Sorting, key parsing, piece sizes and digests are
 * tested singly as well, since a whole request depends on all of them. Replacing a key with an
 * unusable one shows that a failed envelope stops the request but still reaches the caller.
 */
#include <gtest/gtest.h>

#include <set>

#include "Backend/EncryptDecryptMgr.hpp"
#include "Backend/NetworkManager.hpp"
#include "BackendTestSupport.hpp"
#include "Common/ToolMgr.hpp"
#include "Foundation/BuildSettings.hpp"
#include "Foundation/NSStringUtils.hpp"
#include "Foundation/RunLoop.hpp"
#include "UIKit/UIDevice.hpp"

namespace {

using json = nlohmann::json;

class EnvelopeTest : public BackendTest {};

TEST_F(EnvelopeTest, TheBuildsKeysAreTheLocalPairs) {
    const json settings = localSettings();
    for (const char* key : {"rsaPublicKeyA", "rsaPublicKeyB", "signSalt", "productId", "vestId"})
        EXPECT_EQ(BuildSettings::string(key), settings[key].get<std::string>()) << key;
    // A 1024-bit RSA public key in its usual DER wrapping takes 162 bytes, which are 216 base64
    // characters.
    EXPECT_EQ(BuildSettings::string("rsaPublicKeyA").size(), 216u);
    EXPECT_TRUE(regexFullMatch(BuildSettings::string("signSalt"), "[0-9A-F]{16}"));
    // Equal settings do not prove that a private key fits; only decrypting with rsaB.pem shows
    // that the two belong together.
    const auto cipher =
        EncryptDecryptMgr::encryptString("round trip", BuildSettings::string("rsaPublicKeyB"));
    ASSERT_TRUE(cipher);
    EXPECT_EQ(rsaDecryptBase64(*cipher, "rsaB.pem"), "round trip");
}

TEST_F(EnvelopeTest, SortedTextOrdersKeysAndEncodesValues) {
    // Keys sort by character code: "type" comes before its extensions, and "typeId" before
    // "type_id" because 'I' (0x49) is less than '_' (0x5F). Each pair ends with "&", the last one
    // too. A null value is written like an empty one instead of being dropped, and a number is
    // written as its digits.
    struct Case {
        json fields;
        std::string text;
    } cases[] = {
        {{{"type_id", "1"}, {"typeId", "2"}, {"type", "3"}}, "type=3&typeId=2&type_id=1&"},
        {{{"phoneType", "iPhone 2G"}}, "phoneType=iPhone%202G&"},
        {{{"key", "壁纸"}}, "key=%E5%A3%81%E7%BA%B8&"},
        {{{"q", "a&b=c/d?e:f@g~!$'()*+,;"}}, "q=a&b=c/d?e:f@g~!$'()*+,;&"},
        {{{"q", "100%\"<>#[]{}|\\^`"}}, "q=100%25%22%3C%3E%23%5B%5D%7B%7D%7C%5C%5E%60&"},
        {{{"token", ""}, {"absent", nullptr}}, "absent=&token=&"},
        {{{"page", 3}}, "page=3&"},
        {json::object(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncryptDecryptMgr::sortedFieldText(c.fields), c.text) << c.fields.dump();
}

TEST_F(EnvelopeTest, ContentFormCarriesCommonParametersAndAValidEnvelope) {
    // This model yields a phone type with a space, which makes the difference visible between the
    // plain form field and its percent-encoded copy in the signed text.
    UIDevice::currentDevice().setHardwareModel("iPhone1,1");
    // A caller's own "cipherTxt" and "sign" are not signed: the envelope's replace them.
    const json form = *EncryptDecryptMgr::businessEncryptRSAParameter(NetworkManager::getCommonDic(
        {{"page", "1"}, {"pageSize", "50"}, {"version", "mine"}, {"cipherTxt", "mine"}, {"sign", "mine"}}));

    EXPECT_EQ(form["version"], ToolMgr::getAppVersion());  // the caller's field gives way to the common one
    EXPECT_EQ(form["osType"], "ios");
    EXPECT_EQ(form["channel"], "appstore");
    EXPECT_EQ(form["phoneType"], "iPhone 2G");
    EXPECT_EQ(form["token"], "");
    // Exact equality works only because the manual clock stands still between making the form and
    // this line.
    EXPECT_EQ(form["timestamp"], std::to_string(long(RunLoop::main().now())));
    EXPECT_TRUE(regexFullMatch(form["nonceStr"].get<std::string>(), "[A-Z]{6}"));
    EXPECT_EQ(form["udid"].get<std::string>().rfind("org.localdemo.wallpaper", 0), 0u);

    const std::string cipher = form["cipherTxt"];
    // If decryption fails, the empty text makes the key comparison below fail instead of throwing
    // here.
    const std::string text = rsaDecryptBase64(cipher, "rsaA.pem").value_or("");
    std::vector<std::string> keys;
    for (const auto& pair : componentsSeparatedByString(text, "&"))
        keys.push_back(pair.substr(0, pair.find('=')));
    // The list fixes both the order and the set of signed keys; cipherTxt and sign are not among
    // them. The text ends with "&", so splitting leaves an empty last piece, which is the "" at
    // the end.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"channel", "nonceStr", "osType", "page", "pageSize", "phoneType",
                                        "productId", "timestamp", "token", "udid", "version", "vestId", ""}));
    EXPECT_EQ(text.rfind("channel=appstore&", 0), 0u);
    // An empty token is still part of the signed text.
    EXPECT_NE(text.find("&token=&"), std::string::npos);
    EXPECT_NE(text.find("phoneType=iPhone%202G&"), std::string::npos);
    // The sign covers the base64 cipher text followed by the salt, so it can be computed only
    // after encryption.
    EXPECT_EQ(form["sign"], md5Hex(cipher + BuildSettings::string("signSalt")));
}

// PKCS#1 v1.5 padding is random, and so is the nonce, so the cipher text differs even for equal
// fields, and the sign follows it.
TEST_F(EnvelopeTest, EqualFieldsGiveFreshCipherTextAndSign) {
    const json fields = NetworkManager::getCommonDic({{"page", "1"}});
    const json first = *EncryptDecryptMgr::businessEncryptRSAParameter(fields);
    const json second = *EncryptDecryptMgr::businessEncryptRSAParameter(fields);
    EXPECT_NE(first["cipherTxt"], second["cipherTxt"]);
    EXPECT_NE(first["sign"], second["sign"]);
}

TEST_F(EnvelopeTest, RSAPiecesOf117BytesGive128CipherBytesEach) {
    const std::string key = BuildSettings::string("rsaPublicKeyA");
    // The padding takes at least 11 of the 128 bytes in a block, leaving 117 for data. So 118
    // bytes need two blocks (256) and 235, which is 2 * 117 + 1, need three (384). Empty input
    // makes no block, but it is still a success with an empty result.
    const std::pair<std::size_t, std::size_t> sizes[] = {{0, 0},     {1, 128},   {117, 128},
                                                         {118, 256}, {234, 256}, {235, 384}};
    for (const auto& [plainSize, cipherSize] : sizes) {
        std::string plain(plainSize, '\0');
        // The letters repeat every 26 bytes and 117 is not a multiple of 26, so a second piece
        // starts at 'n', not 'a'. Swapped or repeated pieces therefore show in the comparison.
        for (std::size_t i = 0; i < plainSize; ++i) plain[i] = char('a' + i % 26);
        const auto cipher = EncryptDecryptMgr::encryptData(plain, key);
        ASSERT_TRUE(cipher) << plainSize;
        EXPECT_EQ(cipher->size(), cipherSize) << plainSize;
        EXPECT_EQ(rsaDecrypt(*cipher, "rsaA.pem"), plain) << plainSize;
    }
    // The 118 characters give 256 cipher bytes, and base64 turns those into 86 groups of four
    // characters, 344 in all.
    EXPECT_EQ(EncryptDecryptMgr::encryptString(std::string(118, 'x'), key)->size(), 344u);
}

TEST_F(EnvelopeTest, KeyTextsAreReadWithMarkersAndLineBreaksButNotOtherwise) {
    const std::string key = BuildSettings::string("rsaPublicKeyA");
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // The 216 characters make three full lines of 64 and one of 24. They end in CRLF while the
    // marker lines end in LF, so both line endings must be skipped.
    for (std::size_t i = 0; i < key.size(); i += 64) pem += key.substr(i, 64) + "\r\n";
    pem += "-----END PUBLIC KEY-----\n";
    const auto cipher = EncryptDecryptMgr::encryptData("hello", pem);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(rsaDecrypt(*cipher, "rsaA.pem"), "hello");

    EXPECT_EQ(EncryptDecryptMgr::addPublicKey(""), nullptr);
    EXPECT_EQ(EncryptDecryptMgr::addPublicKey("not a key"), nullptr);
    // This is valid base64, but its three bytes are too few for a key, so the failure has to come
    // from reading the key and not from decoding the text.
    EXPECT_FALSE(EncryptDecryptMgr::encryptString("hello", "AAAA"));
    // Another algorithm identifier is refused.
    std::string der = *base64Decode(key);
    // Three bytes of outer header and two each for the inner sequence and the identifier precede
    // the identifier, which fills bytes 7 to 15. Byte 11 lies inside it, so all tags and lengths
    // stay valid and only comparing the identifier can refuse the key.
    der[2 + 1 + 8] ^= 0x01;  // inside the rsaEncryption object identifier
    EXPECT_FALSE(EncryptDecryptMgr::stripPublicKeyHeader(der));
    EXPECT_FALSE(EncryptDecryptMgr::stripPublicKeyHeader(""));
}

TEST_F(EnvelopeTest, MD5IsUpperCaseHex) {
    EXPECT_EQ(EncryptDecryptMgr::md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(EncryptDecryptMgr::md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

// A request whose envelope cannot be made is not sent; its caller hears of the failure in its own form.
TEST_F(EnvelopeTest, ARequestThatCannotBeEncryptedIsNotSent) {
    // From here on no content envelope can be made; the calls below cover the three callback
    // forms: failure with an error, a plain bool, and answer with flag.
    BuildSettings::setOverride("rsaPublicKeyA", "broken");
    EXPECT_FALSE(EncryptDecryptMgr::businessEncryptRSAParameter(NetworkManager::getCommonDic({})));

    std::optional<NSError> failure;
    bool succeeded = false;
    NetworkManager::getHotTagsSuccess([&](const json&) { succeeded = true; },
                                      [&](const NSError& error) { failure = error; });
    std::optional<bool> favourite;
    NetworkManager::collectDisV3LivepaersWithObjectId("50101", "1", "k", "3", "m", "c",
                                                      [&](bool ok) { favourite = ok; });
    int completions = 0;
    // Starts as true so that the later false can only come from the completion, and only if both
    // the flag is false and the answer is null.
    bool arrived = true;
    NetworkManager::requestStaticPaperCollectListWithPage(1, 12, [&](const json* answer, bool ok) {
        ++completions;
        arrived = ok || answer;
    });
    EXPECT_FALSE(failure);  // never synchronously
    waitUntil([&] { return failure && favourite && completions == 1; });
    EXPECT_FALSE(succeeded);
    // The error keeps the domain of the encryption, unlike the one for an item without an id,
    // which carries NetworkManager's own.
    EXPECT_EQ(failure->domain, EncryptDecryptMgr::kErrorDomain);
    EXPECT_EQ(favourite, false);
    EXPECT_FALSE(arrived);
    EXPECT_EQ(backend.count(), 0u);
}

TEST_F(EnvelopeTest, PublicServiceJSONIsCompactAndKeepsEveryValue) {
    const json fields = {{"content", "two words /n and a/name"},
                         {"comUa", "Mozilla/5.0 (iPhone; CPU OS 15_0)"},
                         {"first", true},
                         {"list", json::array()}};
    const std::string text = EncryptDecryptMgr::dictionaryToJson(fields);
    // Keys are sorted and no blanks stand between tokens, but blanks inside values survive. The
    // "/n" is a slash and a letter, not a line break, and slashes are not escaped.
    EXPECT_EQ(text,
              "{\"comUa\":\"Mozilla/5.0 (iPhone; CPU OS 15_0)\",\"content\":\"two words /n and a/name\","
              "\"first\":true,\"list\":[]}");
    const json form = *EncryptDecryptMgr::encryptRSAParameter(fields);
    ASSERT_EQ(form.size(), 1u);
    // On failed decryption the text "null" parses to a JSON null, which fails the comparison
    // instead of throwing.
    EXPECT_EQ(json::parse(rsaDecryptBase64(form["data"], "rsaB.pem").value_or("null")), fields);

    BuildSettings::setOverride("rsaPublicKeyB", "");
    EXPECT_FALSE(EncryptDecryptMgr::encryptRSAParameter(fields));
}

TEST_F(EnvelopeTest, PublicServicePathsAreRandomisedAroundTheIds) {
    const std::string product = BuildSettings::string("productId");
    const std::string vest = BuildSettings::string("vestId");
    // \Q and \E quote the base, so its dots match only dots. The product and vest ids keep fixed
    // places between three random parts of 5 to 10 letters.
    const std::string shape = "\\Q" + backend.base() + "/common/\\E[A-Za-z]{5,10}/" + product +
                              "/[A-Za-z]{5,10}/[A-Za-z]{5,10}/" + vest + "\\.do";
    std::set<std::string> urls;
    for (int i = 0; i < 20; ++i) {
        // The flag alternates, and both kinds of address must fit the same shape under the stub's
        // base.
        const std::string url = EncryptDecryptMgr::encryptSplicePublicServiceDomainWithIsPrimary(i % 2);
        EXPECT_TRUE(regexFullMatch(url, shape)) << url;
        urls.insert(url);
    }
    EXPECT_EQ(urls.size(), 20u);
    std::set<std::size_t> lengths;
    // If the six lengths are equally likely, 400 draws miss one of them about once in 10^31 runs,
    // so the exact comparison with the full set is stable.
    for (int i = 0; i < 400; ++i) lengths.insert(EncryptDecryptMgr::generateString().size());
    EXPECT_EQ(lengths, (std::set<std::size_t>{5, 6, 7, 8, 9, 10}));
}

TEST_F(EnvelopeTest, ConfigurationAnswersAreDecryptedOrRefused) {
    const std::string vestId = BuildSettings::string("vestId");
    const json data = {{"addInfoVos", json::array({{{"addType", "buadAppId"}, {"appKey", "5100001"}}})}};
    // The data field holds JSON text, encrypted under the vest id and then base64 encoded.
    // Decrypting replaces it with the parsed object and leaves the other fields alone.
    const json answer = {{"code", 0}, {"data", base64Encode(aesEncrypt(data.dump(), vestId))}};
    const auto decrypted = EncryptDecryptMgr::decryptResponseObject(answer);
    ASSERT_TRUE(decrypted);
    EXPECT_EQ((*decrypted)["data"], data);
    EXPECT_EQ((*decrypted)["code"], 0);

    // Nothing to decrypt: the answer stays as it came.
    for (const json& unchanged : {json{{"code", 0}, {"data", ""}}, json{{"code", 0}, {"data", "null"}},
                                  json{{"code", 0}}, json{{"code", 0}, {"data", {{"a", 1}}}}})
        EXPECT_EQ(EncryptDecryptMgr::decryptResponseObject(unchanged), unchanged) << unchanged.dump();

    // Data that does not decrypt, or decrypts to something other than JSON, fails the answer.
    const json refused[] = {
        {{"code", 0}, {"data", "bm90IGNpcGhlciB0ZXh0"}},
        {{"code", 0}, {"data", base64Encode(aesEncrypt("{\"a\":", vestId))}},
        {{"code", 0}, {"data", base64Encode(aesEncrypt(data.dump(), "another key 1234"))}},
    };
    // Each entry fails at a different point: the first decodes to 15 bytes, not a whole AES block;
    // the second decrypts but is cut-off JSON; the third was encrypted under another key.
    for (const json& answerWithBadData : refused)
        EXPECT_FALSE(EncryptDecryptMgr::decryptResponseObject(answerWithBadData)) << answerWithBadData.dump();
}

TEST_F(EnvelopeTest, AESUsesTheFirstSixteenBytesOfTheKeyText) {
    using Op = EncryptDecryptMgr::CCOperation;
    // The operation argument picks the direction, so the same method encrypts here. The 11 bytes
    // of text are padded to one block of 16.
    const std::string cipher =
        *EncryptDecryptMgr::AES128Decrypt(Op::Encrypt, "secret text", "0123456789abcdefIGNORED");
    EXPECT_EQ(cipher.size(), 16u);
    EXPECT_EQ(EncryptDecryptMgr::AES128Decrypt(Op::Decrypt, cipher, "0123456789abcdef"), "secret text");
    // A short key is zero-filled.
    const std::string shortKey = *EncryptDecryptMgr::AES128Decrypt(Op::Encrypt, "x", "abc");
    // The explicit length keeps the two zero bytes in the key, which a plain literal would lose.
    // Filled up to 16 bytes, it equals the filled "abc".
    EXPECT_EQ(EncryptDecryptMgr::AES128Decrypt(Op::Decrypt, shortKey, std::string("abc\0\0", 5)), "x");
    // Eleven bytes are not a multiple of the 16-byte block, so decryption gives no value.
    EXPECT_FALSE(EncryptDecryptMgr::AES128Decrypt(Op::Decrypt, "not sixteen", "0123456789abcdef"));
}

}  // namespace
