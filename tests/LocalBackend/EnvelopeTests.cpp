// The server checks requests as the real backend does: the signed content envelope and the encrypted
// public-service envelope, and it encrypts the configuration answer with the vest id.

#include "Foundation/NSStringUtils.hpp"
#include "LocalBackend/BackendCrypto.hpp"
#include "LocalBackend/DeviceStore.hpp"
#include "LocalBackend/EnvelopeVerifier.hpp"
#include "LocalBackendTestSupport.hpp"

using nlohmann::json;

namespace {

// The tests build requests with EnvelopeClient, spoil them in one chosen way and compare the code
// in the answer with the constant of EnvelopeVerifier for that failure. A content request carries
// its fields openly, along with cipherTxt, the encrypted sorted text of those fields, and sign, a
// salted digest of cipherTxt. A public-service request instead hides its whole JSON body in the
// single field data. The EnvelopeText tests compare the signed text without a server, while the
// others post to the fixture's server and also look at its log or device store.
const std::string kLiveList = "/liveWallpaper/list.do";

}  // namespace

TEST(EnvelopeText, SortsByByteValueEncodesValuesAndEndsWithAmpersand) {
    struct Case {
        FormFields::Field field1, field2;
        std::string expected;
    };
    // The first case depends on byte order: 'I' (0x49) sorts before '_' (0x5F), while ignoring
    // case would put '_' before 'i' (0x69) and swap the two fields. In the second, a name that is
    // the beginning of another comes first. Empty values stay in the text. Characters such as & =
    // / ? : @ are left as they are, while space, %, quotes, angle brackets and each UTF-8 byte of
    // other characters are escaped.
    const Case cases[] = {
        {{"type_id", "1"}, {"typeId", "2"}, "typeId=2&type_id=1&"},
        {{"typeId", "2"}, {"type", "3"}, "type=3&typeId=2&"},
        {{"phoneType", "iPhone 2G"}, {"a", ""}, "a=&phoneType=iPhone%202G&"},
        {{"key", "a&b=c/d?e:f@g"}, {"z", "~!$'()*+,;"}, "key=a&b=c/d?e:f@g&z=~!$'()*+,;&"},
        {{"key", "壁纸"}, {"k2", "100%\"<>"}, "k2=100%25%22%3C%3E&key=%E5%A3%81%E7%BA%B8&"},
    };
    for (const auto& c : cases) {
        // cipherTxt and sign are made from the signed text, so they are added here to show that
        // signedText leaves them out.
        const FormFields fields({c.field1, c.field2, {"cipherTxt", "x"}, {"sign", "y"}});
        EXPECT_EQ(EnvelopeVerifier::signedText(fields), c.expected);
    }
}

TEST(EnvelopeText, ServerAndClientAgreeOnTheCommonFields) {
    EnvelopeClient client(TestKeys::shared());
    Fields own = {{"page", "1"}, {"pageSize", "50"}};
    const Fields form = client.signedForm(own, "bundle-id+terminal");
    const FormFields fields(std::vector<FormFields::Field>(form.begin(), form.end()));
    const std::string text = EnvelopeVerifier::signedText(fields);
    // After sorting, channel must come first and vestId last. A new common field that sorts
    // outside these two breaks this check.
    EXPECT_EQ(text.rfind("channel=appstore&nonceStr=", 0), 0u) << text;
    EXPECT_TRUE(hasSuffix(text, "vestId=" + TestKeys::shared().vestId + "&")) << text;
    // The plus sign in the device id must stay unescaped, or the two sides would sign different
    // texts.
    EXPECT_NE(text.find("&udid=bundle-id+terminal&"), std::string::npos) << text;
}

TEST_F(BackendTest, AcceptsACorrectlySignedRequestAndLogsIt) {
    const json answer = content(kLiveList, {{"typeId", "hot"}, {"page", "1"}, {"pageSize", "12"}});
    ASSERT_TRUE(answer.is_object()) << answer;
    EXPECT_EQ(answer["code"], 0);
    EXPECT_FALSE(answer["data"]["list"].empty());
    const auto entries = logEntries();
    // Exactly one entry: one request writes one line, and nothing else has been logged for this
    // server before.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["path"], kLiveList);
    EXPECT_EQ(entries[0]["check"], "ok");
    EXPECT_EQ(entries[0]["code"], 0);
    EXPECT_EQ(entries[0]["device"], "device-1");
}

TEST_F(BackendTest, RejectsContentRequestsThatFailTheCheck) {
    struct Case {
        const char* name;
        std::function<void(Fields&)> tamper;
        int code;
    };
    // Returns a reference to the value of the named field, adding an empty field if there is none.
    // The reference is only good until the form grows, so the cases use it at once.
    auto field = [](Fields& form, const std::string& name) -> std::string& {
        for (auto& [key, value] : form) {
            if (key == name) return value;
        }
        form.emplace_back(name, "");
        return form.back().second;
    };
    // The cases follow the stages of the check. A wrong sign is refused first, then a cipher that
    // does not open, then a text that differs from the fields. To reach a later stage a case has
    // to sign its altered cipher again. The first case always changes the sign, since a leading
    // 'A' becomes 'B' and any other character becomes 'A'. The one without a sign relies on
    // signedForm putting sign last.
    const std::vector<Case> cases = {
        {"sign changed", [&](Fields& f) { field(f, "sign")[0] = field(f, "sign")[0] == 'A' ? 'B' : 'A'; },
         EnvelopeVerifier::kBadSign},
        {"sign in lower case", [&](Fields& f) { field(f, "sign") = lowercaseString(field(f, "sign")); },
         EnvelopeVerifier::kBadSign},
        {"no sign", [&](Fields& f) { f.pop_back(); }, EnvelopeVerifier::kMissingEnvelope},
        {"field changed after signing", [&](Fields& f) { field(f, "page") = "2"; },
         EnvelopeVerifier::kTextMismatch},
        {"field added after signing",
         [&](Fields& f) {
             // The cipher and sign are still valid here. The extra field appears only in the text
             // the server builds from the form, so the two texts differ.
             f.insert(f.begin(), {"extra", "1"});
         },
         EnvelopeVerifier::kTextMismatch},
        {"cipher of other text, signed",
         [&](Fields& f) {
             // The key and the sign are right, so only comparing the decrypted text with the form
             // can refuse this request.
             const std::string cipher = base64Encode(TestKeys::shared().encryptA("page=2&"));
             field(f, "cipherTxt") = cipher;
             field(f, "sign") = EnvelopeClient::md5Upper(cipher + TestKeys::shared().signSalt);
         },
         EnvelopeVerifier::kTextMismatch},
        {"cipher with key B, signed",
         [&](Fields& f) {
             // Rebuilds the fields as they were before signing, so the text is correct and the key
             // is the only thing wrong.
             Fields plain;
             for (const auto& entry : f) {
                 if (entry.first != "cipherTxt" && entry.first != "sign") plain.push_back(entry);
             }
             const std::string cipher =
                 base64Encode(TestKeys::shared().encryptB(EnvelopeClient::sortedText(plain)));
             field(f, "cipherTxt") = cipher;
             field(f, "sign") = EnvelopeClient::md5Upper(cipher + TestKeys::shared().signSalt);
         },
         EnvelopeVerifier::kUndecryptable},
        {"cipher not base64, signed",
         [&](Fields& f) {
             // The sign is computed over this very string and therefore matches, which leaves
             // decoding as the step that fails.
             field(f, "cipherTxt") = "not base64!";
             field(f, "sign") = EnvelopeClient::md5Upper("not base64!" + TestKeys::shared().signSalt);
         },
         EnvelopeVerifier::kUndecryptable},
    };
    // Each case gets a freshly signed form, because tampering changes the form in place.
    for (const auto& c : cases) {
        Fields form = client.signedForm({{"typeId", "hot"}, {"page", "1"}}, "device-1");
        c.tamper(form);
        auto result = post(kLiveList, form);
        ASSERT_TRUE(result) << c.name;
        const json answer = json::parse(result->body, nullptr, false);
        // A refusal is still HTTP 200. The client learns of it from the code in the body, which
        // comes without data.
        EXPECT_EQ(result->status, 200) << c.name;
        EXPECT_EQ(answer["code"], c.code) << c.name;
        EXPECT_FALSE(answer.contains("data")) << c.name;
    }
    const auto entries = logEntries();
    // Refused requests are logged too, one entry per case and each with a reason.
    ASSERT_EQ(entries.size(), cases.size());
    for (const auto& entry : entries) {
        EXPECT_EQ(entry["check"], "failed");
        EXPECT_TRUE(entry.contains("reason"));
    }
}

TEST_F(BackendTest, RejectsASignedRequestOfAnotherProduct) {
    Fields own = {{"typeId", "hot"}};
    // The form is put together by hand because the product id must be replaced before signing.
    // Changing it in a finished form would fail earlier, as a text mismatch.
    Fields form = client.commonFields("device-1");
    for (auto& [key, value] : form) {
        if (key == "productId") value = "00000000-0000-0000-0000-000000000000";
    }
    form.insert(form.end(), own.begin(), own.end());
    form.emplace_back("timestamp", "1700000000");
    form.emplace_back("nonceStr", "ABCDEF");
    // The order matters: the cipher covers the fields without cipherTxt and sign, and the sign
    // covers the base64 text of the cipher followed by the salt.
    const std::string cipher = base64Encode(keys().encryptA(EnvelopeClient::sortedText(form)));
    form.emplace_back("cipherTxt", cipher);
    form.emplace_back("sign", EnvelopeClient::md5Upper(cipher + keys().signSalt));
    auto result = post(kLiveList, form);
    ASSERT_TRUE(result);
    EXPECT_EQ(json::parse(result->body)["code"], EnvelopeVerifier::kUnknownProduct);
}

TEST_F(BackendTest, RejectsPublicServiceBodiesThatDoNotOpenToOurJSON) {
    // A correct body, used again by several cases so that only the key or the path is wrong in
    // them.
    const json body = client.publicServiceBody({{"method", "adConfig"}, {"first", true}}, "device-1");
    struct Case {
        const char* name;
        Fields form;
        std::string path;
        int code;
    };
    // The 128 bytes of the second case make eight full blocks of 16, so their length alone gives
    // no reason to refuse them. The last two cases show that the product id is checked in both
    // places, in the path and in the decrypted body.
    const std::vector<Case> cases = {
        {"not base64", {{"data", "%%%"}}, client.randomisedPath(), EnvelopeVerifier::kBadPublicBody},
        {"random bytes",
         {{"data", base64Encode(std::string(128, 'x'))}},
         client.randomisedPath(),
         EnvelopeVerifier::kBadPublicBody},
        {"encrypted with key A",
         {{"data", base64Encode(keys().encryptA(body.dump()))}},
         client.randomisedPath(),
         EnvelopeVerifier::kBadPublicBody},
        {"not JSON",
         {{"data", base64Encode(keys().encryptB("method=adConfig"))}},
         client.randomisedPath(),
         EnvelopeVerifier::kBadPublicBody},
        {"no data field", {{"content", "x"}}, client.randomisedPath(), EnvelopeVerifier::kBadPublicBody},
        {"other product in the path", client.publicServiceForm(body),
         "/common/AbCdE/00000000-0000-0000-0000-000000000000/FgHiJk/LmNoPqR/" + keys().vestId + ".do",
         EnvelopeVerifier::kUnknownProduct},
        {"other product in the body",
         client.publicServiceForm(
             client.publicServiceBody({{"method", "adConfig"}, {"productId", "x"}}, "d")),
         client.randomisedPath(), EnvelopeVerifier::kUnknownProduct},
    };
    for (const auto& c : cases) {
        auto result = post(c.path, c.form);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(json::parse(result->body, nullptr, false)["code"], c.code) << c.name;
    }
    for (const auto& entry : logEntries()) EXPECT_EQ(entry["check"], "failed");
}

TEST_F(BackendTest, ConfigurationAnswerOpensWithTheVestIdAndTurnsEverythingOn) {
    const json answer =
        publicService(client.randomisedPath(),
                      client.publicServiceBody({{"method", "adConfig"}, {"first", true}}, "dev-9"));
    ASSERT_EQ(answer["code"], 0) << answer;
    ASSERT_TRUE(answer["data"].is_string());
    auto cipher = base64Decode(answer["data"].get<std::string>());
    ASSERT_TRUE(cipher);
    // The answer's data is base64 over AES-128 in ECB mode, and the key is the first 16 characters
    // of the vest id.
    auto plain = BackendCrypto::aes128EcbDecrypt(*cipher, keys().vestId.substr(0, 16));
    ASSERT_TRUE(plain);
    const json data = json::parse(*plain, nullptr, false);
    ASSERT_TRUE(data.is_object());
    EXPECT_FALSE(data["token"].get<std::string>().empty());
    ASSERT_FALSE(data["addInfoVos"].empty());
    for (const auto& info : data["addInfoVos"])
        EXPECT_FALSE(info["appKey"].get<std::string>().empty()) << info;
    // Every zone must be on except isfirsttabbarpear, which must be off and is not counted. The
    // final count also catches a zone missing from the answer, which the loop alone would not
    // notice.
    int switchesOn = 0;
    for (const auto& zone : data["addConfigs"]) {
        if (zone["zone"] == "isfirsttabbarpear") {
            EXPECT_EQ(zone["disflag"], 0);
        } else {
            EXPECT_EQ(zone["disflag"], 1) << zone;
            ++switchesOn;
        }
    }
    EXPECT_EQ(switchesOn, 21);

    // The same device gets the same token; another device another one.
    auto tokenOf = [&](const std::string& device) {
        const json again =
            publicService(client.randomisedPath(),
                          client.publicServiceBody({{"method", "adConfig"}, {"first", true}}, device));
        // The vest id is passed whole here and cut to 16 characters above, and the test needs both
        // forms to open the answer.
        auto bytes =
            BackendCrypto::aes128EcbDecrypt(*base64Decode(again["data"].get<std::string>()), keys().vestId);
        return json::parse(*bytes)["token"].get<std::string>();
    };
    EXPECT_EQ(tokenOf("dev-9"), data["token"]);
    EXPECT_NE(tokenOf("dev-10"), data["token"]);
}

TEST_F(BackendTest, StoresFeedbackAndTheDeviceReport) {
    const json feedback =
        publicService(client.randomisedPath(),
                      client.publicServiceBody({{"method", "suggestion"}, {"content", "很好 用"}}, "dev-2"));
    EXPECT_EQ(feedback["code"], 0);
    EXPECT_FALSE(feedback.contains("data"));

    // The device details are a JSON text of their own, encrypted with key A and placed as base64
    // in one field of the outer body.
    const json inner = {
        {"language", "zh-Hans"}, {"mobileModel", "iPhone 12 Pro"}, {"idfa", "0000-0000-0000-0000"}};
    json outer = {{"productId", keys().productId},
                  {"vestId", keys().vestId},
                  {"version", "3.2.0"},
                  {"osType", "ios"},
                  {"token", ""},
                  {"udid", "bundledev-2"},
                  {"comUa", ""},
                  {"comModel", "iPhone13,3"},
                  {"uxsxexrId", base64Encode(keys().encryptA(inner.dump()))}};
    const std::string reportPath = "/common/app-user-api/appuserservice/safety/ios/check.do";
    EXPECT_EQ(publicService(reportPath, outer)["code"], 0);
    // Only the key of the inner text changes, so a correct outer body does not make up for an
    // inner part that cannot be opened.
    outer["uxsxexrId"] = base64Encode(keys().encryptB(inner.dump()));
    EXPECT_EQ(publicService(reportPath, outer)["code"], EnvelopeVerifier::kBadPublicBody);

    auto* store = server->deviceStore();
    // Feedback is stored under the device id given to publicServiceBody, the device report under
    // the udid of its outer body.
    const auto stored = store->reports("dev-2", "feedback");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["fields"]["content"], "很好 用");
    const auto reports = store->reports("bundledev-2", "deviceInfo");
    // Two reports were sent, so a count of one shows that the refused one was not stored.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["fields"]["mobileModel"], "iPhone 12 Pro");
}
