#include "signalling/Redact.h"

#include <gtest/gtest.h>

TEST(Redact, PasswordsAreShownEmptyAndTextThatIsNotJsonOnlyByItsLength)
{
    const std::string deep = R"({"dev_passwd":"secret","a":)" + std::string(100, '[') + std::string(100, ']') + "}";
    const std::pair<std::string, std::string> cases[] = {
        {R"({"dev_passwd":"secret","a":1})", R"({"dev_passwd":"","a":1})"},
        {R"({"dev_passwd" : "se\",}cret\\"})", R"({"dev_passwd":""})"},
        {R"({"dev_passwd":1234,"b":[{"dev_passwd":["x",2]}]})", R"({"dev_passwd":"","b":[{"dev_passwd":""}]})"},
        {R"({"dev\u005Fpasswd":"secret","dev_passw\u0064":{"a":"secret"}})", R"({"dev_passwd":"","dev_passwd":""})"},
        {R"({"name":"dev_passwd","dev_passwd_old":"shown"})", R"({"name":"dev_passwd","dev_passwd_old":"shown"})"},
        {R"({"dev_passwd":"cut off\)", "(23 bytes that are not JSON)"},
        {R"({"dev\u005Fpasswd":"secret",)", "(28 bytes that are not JSON)"},
        {deep, "(228 bytes that are not JSON)"},
        {std::string(R"({"a":1})") + '\0' + R"({"dev_passwd":"secret"})", R"({"a":1})"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(WithoutPassword(text), shown) << text;
}
