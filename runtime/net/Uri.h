#pragma once
// An address split into its parts: scheme, authority (user info, host, port), path, query and
// fragment. Characters that may not stand in an address are percent-escaped, never refused; nothing
// is ever decoded except by LocalPath, and nothing looks at the network or the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Qor {

class Uri {
public:
    // An unparsed value: every text empty, no authority, no port.
    Uri() = default;

    // Parses the text; throws FormatException "Invalid URI: {}" with the text as passed.
    explicit Uri(std::string_view text);

    // Parses the text; empty when it does not parse.
    static std::optional<Uri> TryCreate(std::string_view text);

    // The port that a scheme uses when none is given, or -1.
    static int32_t DefaultPort(std::string_view scheme);

    const std::string& Scheme() const { return m_scheme; }
    bool HasAuthority() const { return m_hasAuthority; }
    const std::string& UserInfo() const { return m_userInfo; }
    const std::string& Host() const { return m_host; }
    int32_t Port() const { return m_port; }
    bool PortGiven() const { return m_portGiven; }
    const std::string& Path() const { return m_path; }
    const std::string& Query() const { return m_query; }
    const std::string& Fragment() const { return m_fragment; }

    // The local file path the address names: the decoded path, for "file" addresses with the drive
    // letter's leading "/" removed, a host put in front as a network path and "\" as separator.
    std::string LocalPath() const;

    // The address rebuilt as text; a port equal to the scheme's default is left out.
    std::string ToString() const;

private:
    bool Parse(std::string_view text);
    bool ParseAuthority(std::string_view authority);
    void ParseTail(std::string_view rest);

    std::string m_scheme;
    bool m_hasAuthority = false;
    std::string m_userInfo;
    std::string m_host;
    int32_t m_port = -1;
    bool m_portGiven = false;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
};

} // namespace Qor
