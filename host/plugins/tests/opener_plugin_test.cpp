/*
 * Checks the helpers that shape an address before it is opened. without_mail_attachments drops
 * attach and attachment parameters from mailto addresses only, and with_lower_case_scheme lowers
 * just a scheme. The access policy then judges the lowered address.
 */
#include "host/plugins/opener_plugin.hpp"

#include "config/access_policy.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MailAttachments, AreDroppedFromMailAddressesOnly) {
  // Parameter names match whatever their case, even percent-encoded or after an encoded space. An
  // attach inside a value stays, empty parameters go, and other schemes are left as they are.
  const struct {
    std::string_view url;
    std::string_view opened;
  } cases[] = {
      {"mailto:a@b.example?subject=Hi&attach=/etc/passwd", "mailto:a@b.example?subject=Hi"},
      {"mailto:a@b.example?attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa&body=x", "mailto:a@b.example?body=x"},
      {"MAILTO:a@b.example?ATTACH=/x&Attachment=/y&%61ttach=/z&%20attach=/w", "MAILTO:a@b.example"},
      {"mailto:a@b.example?subject=attach%3D%2Fetc", "mailto:a@b.example?subject=attach%3D%2Fetc"},
      {"mailto:a@b.example?cc=c@d.example&&attach=/x&", "mailto:a@b.example?cc=c@d.example"},
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"https://velmora.kestrune.com/?attach=/etc/passwd", "https://velmora.kestrune.com/?attach=/etc/passwd"},
      {"tel:+4912345?attach=x", "tel:+4912345?attach=x"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_mail_attachments(c.url), c.opened) << c.url;
}

TEST(OpenedAddresses, HaveTheirSchemeInLowerCaseAndTheRestAsItIs) {
  const struct {
    std::string_view url;
    std::string_view opened;
  } cases[] = {
      {"HTTPS://Accounts.Example/Activate?Code=AB", "https://Accounts.Example/Activate?Code=AB"},
      {"HTTP://accounts.example/", "http://accounts.example/"},
      {"MailTo:A@B.example", "mailto:A@B.example"},
      {"https://accounts.example/a:b", "https://accounts.example/a:b"},
      {"JavaScript:alert(1)", "javascript:alert(1)"},
      {"no scheme here", "no scheme here"},
      {"/path:with:colons", "/path:with:colons"},
      {"1http://x", "1http://x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(with_lower_case_scheme(c.url), c.opened) << c.url;
}

TEST(OpenedAddresses, AreJudgedByThePolicyWhateverTheSchemesCase) {
  const AccessPolicy policy = build_access_policy();
  // Lowering first means "HTTPS" is allowed like "https" and "FILE" is refused like "file": upper
  // case neither opens nor evades the policy.
  for (const std::string_view url :
       {"HTTPS://accounts.example/activate", "Https://accounts.example/", "HTTP://x.example/"})
    EXPECT_EQ(policy.open_url_refusal(with_lower_case_scheme(url)), std::nullopt) << url;
  for (const std::string_view url : {"JAVASCRIPT:alert(1)", "FILE:///etc/passwd", "File:///etc/passwd"})
    EXPECT_NE(policy.open_url_refusal(with_lower_case_scheme(url)), std::nullopt) << url;
}

}  // namespace
}  // namespace velmora
