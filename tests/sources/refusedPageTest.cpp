/*
 * Checks how pageRefusalOf sorts a fetched page into none, login or verification from its final
 * address, the redirects it passed through and its body text. It also checks how
 * isMissingStorePage spots a store that does not exist, and the exact GBK messages printed for
 * each case. Each table row makes one EXPECT and streams its address, text or shape name, so a
 * failing row names itself. PageText values are built with designated initialisers, so any field
 * left out stays empty.
 */
#include <gtest/gtest.h>

#include "sources/refusedPage.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

// Only a final address and a body are given here. The login rows show that host case, a port or
// user info still count, but "login." must open the host. The verification rows put "punish" or
// "_____tmd_____" in the path or in the page's script text.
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
    // The braces fill PageText's text before its final address, the order the designated
    // initialisers below also follow, which is the reverse of the Case's fields.
    EXPECT_EQ(pageRefusalOf({c.text, c.finalAddress}), c.expected) << c.finalAddress << c.text;
  }
}

TEST(PageRefusal, TellsTodaysLoginAndVerificationPagesByRedirectOrBody) {
  const std::string store = "https://shop1.taobao.com/search.htm?search=y";
  struct Case {
    const char* shape;
    PageText page;
    PageRefusal expected;
  };
  // A redirect decides the case even when nothing was served, and one login hop among several
  // makes the whole page a login refusal. A relative redirect that stays on the store's search
  // page is none.
  const Case cases[] = {
      // A login host that could not be reached: nothing came, but the redirect tells.
      {"login redirect not followed",
       {.redirects =
            {"https://login.taobao.com/member/login.jhtml?redirectURL=https%3A%2F%2Fshop1"}},
       PageRefusal::login},
      {"havana login",
       {.finalAddress = "https://login.taobao.com/havanaone/login/login.htm?bizName=taobao"},
       PageRefusal::login},
      {"passport", {.redirects = {"//passport.taobao.com/ac/h5/identity.htm"}}, PageRefusal::login},
      {"a login redirect on the way to a page served",
       {.text = "<html>ok</html>",
        .finalAddress = store,
        .redirects = {"http://login.test/x?go=1", store}},
       PageRefusal::login},
      {"x5sec in a redirect",
       {.redirects = {"https://shop1.taobao.com/search.htm?x5secdata=abc"}},
       PageRefusal::verification},
      {"punish redirect",
       {.redirects = {"/_____tmd_____/punish?x5secdata=1&x5step=1"}},
       PageRefusal::verification},
      {"RGV587 answer",
       {.text = "jsonp3({\"ret\":[\"RGV587_ERROR::SM::busy\"]})", .finalAddress = store},
       PageRefusal::verification},
      {"slider text",
       {.text = gbk("<div>请拖动滑块完成安全验证</div>"), .finalAddress = store},
       PageRefusal::verification},
      {"unusual access text",
       {.text = gbk("<p>系统检测到当前访问存在异常</p>"), .finalAddress = store},
       PageRefusal::verification},
      {"unusual access title",
       {.text = gbk("<title>访问异常提示</title>"), .finalAddress = store},
       PageRefusal::verification},
      {"unusual traffic",
       {.text = "Our systems have detected unusual traffic", .finalAddress = store},
       PageRefusal::verification},
      {"a relative redirect on the store's host",
       {.redirects = {"/search.htm?search=y&s=1"}},
       PageRefusal::none},
  };
  for (const Case& c : cases) EXPECT_EQ(pageRefusalOf(c.page), c.expected) << c.shape;
}

TEST(PageRefusal, TellsTheAnswerForAStoreThatDoesNotExist) {
  const std::string noShop = "https://store.taobao.com/shop/noshop.htm?shop_id=1";
  // Either the noshop.htm address, in a redirect or as the final address, or the GBK notice in the
  // body tells a missing store. "noshop" only in a query, or an empty PageText, is not enough.
  EXPECT_TRUE(isMissingStorePage({.redirects = {noShop}}));
  EXPECT_TRUE(isMissingStorePage({.text = "x", .finalAddress = noShop}));
  EXPECT_TRUE(isMissingStorePage(
      {.text = gbk("<div>没有找到相应的店铺信息</div>"), .finalAddress = "http://shop9.test/"}));
  EXPECT_FALSE(isMissingStorePage(
      {.text = "<html></html>", .finalAddress = "http://shop9.test/search.htm?q=noshop"}));
  EXPECT_FALSE(isMissingStorePage({}));
  // Two leading spaces, the address as given, then CR LF, the same frame as the refusal messages
  // below.
  EXPECT_EQ(missingStoreMessage("http://shop9.test/index.htm"),
            gbk("  店铺不存在：http://shop9.test/index.htm\r\n"));
}

TEST(PageRefusal, MessageNamesTheAddressAndTheReason) {
  // Each reason has its own GBK wording; the address follows the full-width colon unchanged.
  EXPECT_EQ(refusedPageMessage(PageRefusal::login, "http://shop1/search.htm?search=y"),
            gbk("  淘宝要求先登录，本页未读取：http://shop1/search.htm?search=y\r\n"));
  EXPECT_EQ(refusedPageMessage(PageRefusal::verification, "http://shop1/a"),
            gbk("  淘宝要求滑块验证，本页未读取：http://shop1/a\r\n"));
}

}  // namespace
}  // namespace shopmover
