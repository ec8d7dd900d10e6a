#include "runtime/core/Exceptions.h"
#include "runtime/net/Uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor {
namespace {

struct UriCase {
    std::string input;
    std::string scheme;
    bool hasAuthority;
    std::string userInfo;
    std::string host;
    int32_t port;
    bool portGiven;
    std::string path;
    std::string query;
    std::string fragment;
    std::string text;      // ToString
    std::string localPath; // LocalPath
};

const std::vector<UriCase> ParsedCases = {
    {"HTTP://SERVER:8080/a b?x=1#f", "http", true, "", "server", 8080, true, "/a%20b", "?x=1", "#f",
     "http://server:8080/a%20b?x=1#f", "/a b"},
    {"http://User:Secret@host/x", "http", true, "User:Secret", "host", 80, false, "/x", "", "",
     "http://User:Secret@host/x", "/x"},
    {"http://a@b@host/", "http", true, "a@b", "host", 80, false, "/", "", "", "http://a@b@host/", "/"},
    {"http://[::1]:8080/", "http", true, "", "[::1]", 8080, true, "/", "", "", "http://[::1]:8080/", "/"},
    {"http://[::1]/", "http", true, "", "[::1]", 80, false, "/", "", "", "http://[::1]/", "/"},
    {"http://server", "http", true, "", "server", 80, false, "/", "", "", "http://server/", "/"},
    {"https:\\\\server\\dir\\file.zip", "https", true, "", "server", 443, false, "/dir/file.zip", "", "",
     "https://server/dir/file.zip", "/dir/file.zip"},
    {"ftp://server/", "ftp", true, "", "server", 21, false, "/", "", "", "ftp://server/", "/"},
    {"ftp://server:21/", "ftp", true, "", "server", 21, true, "/", "", "", "ftp://server/", "/"},
    {"http://server:0080/", "http", true, "", "server", 80, true, "/", "", "", "http://server/", "/"},
    {"C:\\tools\\pkg.zip", "file", true, "", "", -1, false, "/C:/tools/pkg.zip", "", "", "file:///C:/tools/pkg.zip",
     "C:\\tools\\pkg.zip"},
    {"C:/tools/pkg.zip", "file", true, "", "", -1, false, "/C:/tools/pkg.zip", "", "", "file:///C:/tools/pkg.zip",
     "C:\\tools\\pkg.zip"},
    {"file:///C:/dir/a%20b.zip", "file", true, "", "", -1, false, "/C:/dir/a%20b.zip", "", "",
     "file:///C:/dir/a%20b.zip", "C:\\dir\\a b.zip"},
    {"file://server/share/x", "file", true, "", "server", -1, false, "/share/x", "", "", "file://server/share/x",
     "\\\\server\\share\\x"},
    {"urn:abc:def", "urn", false, "", "", -1, false, "abc:def", "", "", "urn:abc:def", "abc:def"},
    {"http://host/%41%zz%4", "http", true, "", "host", 80, false, "/%41%zz%4", "", "", "http://host/%41%zz%4",
     "/A%zz%4"},
    {"  \thttp://host/x \r\n", "http", true, "", "host", 80, false, "/x", "", "", "http://host/x", "/x"},
    {"http://host/a\\b?c\\d#e\\f{}", "http", true, "", "host", 80, false, "/a/b", "?c\\d", "#e\\f%7B%7D",
     "http://host/a/b?c\\d#e\\f%7B%7D", "/a/b"},
    {"mailto:a\\b", "mailto", false, "", "", -1, false, "a\\b", "", "", "mailto:a\\b", "a\\b"},
    {"http://host/\xC3\xA9\x01", "http", true, "", "host", 80, false, "/%C3%A9%01", "", "",
     "http://host/%C3%A9%01", "/\xC3\xA9\x01"},
    {"news://host#top?x", "news", true, "", "host", -1, false, "/", "", "#top?x", "news://host/#top?x", "/"},
    {"http://host:8080 /p", "http", true, "", "host", 8080, true, "/p", "", "", "http://host:8080/p", "/p"},
};

TEST(UriTests, ParsesTheTableOfAddresses) {
    for (const UriCase& c : ParsedCases) {
        SCOPED_TRACE(c.input);
        const Uri uri(c.input);
        EXPECT_EQ(uri.Scheme(), c.scheme);
        EXPECT_EQ(uri.HasAuthority(), c.hasAuthority);
        EXPECT_EQ(uri.UserInfo(), c.userInfo);
        EXPECT_EQ(uri.Host(), c.host);
        EXPECT_EQ(uri.Port(), c.port);
        EXPECT_EQ(uri.PortGiven(), c.portGiven);
        EXPECT_EQ(uri.Path(), c.path);
        EXPECT_EQ(uri.Query(), c.query);
        EXPECT_EQ(uri.Fragment(), c.fragment);
        EXPECT_EQ(uri.ToString(), c.text);
        EXPECT_EQ(uri.LocalPath(), c.localPath);
        EXPECT_TRUE(Uri::TryCreate(c.input).has_value());
    }
}

TEST(UriTests, RefusesBadAddressesWithTheTextAsPassed) {
    const std::vector<std::string> bad = {
        "http:server", "http://:80/", "http://server:/", "http://server:65536/", "http://server:+80/",
        "http://server:-1/", "http://server:8x/", "http://server:99999999999/", "x:abc", "1http://x", "noscheme",
        "", "a+b=c:x", "http:/", "https:", "http://user@/", " http:server ",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uri::TryCreate(text).has_value());
        try {
            Uri uri(text);
            ADD_FAILURE() << "parsed";
        } catch (const FormatException& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid URI: " + text);
        }
    }
}

TEST(UriTests, NewValueIsEmptyAndDefaultPortsFollowTheScheme) {
    const Uri uri;
    EXPECT_EQ(uri.Scheme(), "");
    EXPECT_FALSE(uri.HasAuthority());
    EXPECT_FALSE(uri.PortGiven());
    EXPECT_EQ(uri.Port(), -1);
    EXPECT_EQ(uri.Path(), "");
    EXPECT_EQ(Uri::DefaultPort("ftp"), 21);
    EXPECT_EQ(Uri::DefaultPort("http"), 80);
    EXPECT_EQ(Uri::DefaultPort("https"), 443);
    EXPECT_EQ(Uri::DefaultPort("gopher"), -1);
}

} // namespace
} // namespace Qor
