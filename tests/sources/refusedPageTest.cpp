#include <gtest/gtest.h>

#include "sources/refusedPage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

TEST(PageRefusal, TellsLoginAndVerificationFromServedPages) {
  struct Case {
    std::string finalAddress;
    std::string text;
    PageRefusal expected;
  };
  const Case cases[] = {
      {"http://shop1.test/search.htm?search=y", gbk("排序 宝贝 到第"), PageRefusal::none},
      {"https://login.taobao.com/member/login.jhtml?redirectURL=x", "<form>", PageRefusal::login},
      {"http://LOGIN.test:8080/", "", PageRefusal::login},
      {"http://user@login.test/", "", PageRefusal::login},
      // "login." elsewhere than at the start of the host is no login page.
      {"http://shop1.test/login.htm", "", PageRefusal::none},
      {"http://mylogin.test/", "", PageRefusal::none},
      {"http://shop1.test/?to=http://login.test/", "", PageRefusal::none},
      {"http://shop1.test//_____tmd_____/punish?x5secdata=1", "", PageRefusal::verification},
      {"http://shop1.test/punish", "", PageRefusal::verification},
      {"http://shop1.test/search.htm", "<script>url: \"/_____tmd_____/verify\"</script>",
       PageRefusal::verification},
      {"http://shop1.test/search.htm", "location.href='/punish?x=1'", PageRefusal::verification},
      // Nothing came back: not refused, merely not read.
      {"", "", PageRefusal::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pageRefusalOf({c.text, c.finalAddress}), c.expected) << c.finalAddress << c.text;
  }
}

TEST(PageRefusal, MessageNamesTheAddressAndTheReason) {
  EXPECT_EQ(refusedPageMessage(PageRefusal::login, "http://shop1/search.htm?search=y"),
            gbk("  淘宝要求先登录，本页未读取：http://shop1/search.htm?search=y\r\n"));
  EXPECT_EQ(refusedPageMessage(PageRefusal::verification, "http://shop1/a"),
            gbk("  淘宝要求滑块验证，本页未读取：http://shop1/a\r\n"));
}

}  // namespace
}  // namespace shopmover
