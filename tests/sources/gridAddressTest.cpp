#include <gtest/gtest.h>

#include <regex>

#include "net/requestWithTimeLimit.h"
#include "sources/gridAddress.h"
#include "tests/sources/FixturePages.h"

namespace shopmover {
namespace {

TEST(GridAddress, IsReadFromTheHiddenFieldAndPutOnTheStoresHost) {
  struct Case {
    const char* shape;
    std::string page;
    std::string expected;
  };
  const Case cases[] = {
      {"as stores write it",
       "<input id=\"J_ShopAsynSearchURL\" type=\"hidden\" value=\"/i/asynSearch.htm?mid=w-7-0&"
       "wid=7&path=/search.htm&amp;search=y\" />",
       "https://shop1.test/i/asynSearch.htm?mid=w-7-0&wid=7&path=/search.htm&search=y"},
      {"attributes in another order, a category",
       "<INPUT type=hidden value='/i/asynSearch.htm?wid=7&amp;path=/category-5.htm&amp;scid=5' "
       "ID=\"J_ShopAsynSearchURL\">",
       "https://shop1.test/i/asynSearch.htm?wid=7&path=/category-5.htm&scid=5"},
      {"another host named: the store's is taken",
       "<input id=\"J_ShopAsynSearchURL\" value=\"//other.test/i/asynSearch.htm?wid=7\">",
       "https://shop1.test/i/asynSearch.htm?wid=7"},
      {"a script naming the field first",
       "<script>S.one('#J_ShopAsynSearchURL')</script><input id=\"J_ShopAsynSearchURLx\" "
       "value=\"/no\"><input id=\"J_ShopAsynSearchURL\" value=\" /i/a.htm?wid=7 \">",
       "https://shop1.test/i/a.htm?wid=7"},
      {"no value", "<input id=\"J_ShopAsynSearchURL\" value=\"\">", ""},
      {"no field", "<input id=\"q\" value=\"/i/asynSearch.htm\">", ""},
      {"cut inside the field", "<input id=\"J_ShopAsynSearchURL\" value=\"/i/asyn", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gridAddressOf(c.page, "https://", "shop1.test"), c.expected) << c.shape;
  }
}

TEST(GridAddress, GridPagesAreAskedForAsABrowserAsks) {
  FixturePages pages("jsonp1(\"\")");
  const ServiceConfig services{.timeLimitSeconds = 5};
  const std::string pageAddress = "http://" + pages.host() + "/i/asynSearch.htm?wid=7&pageNo=3";
  EXPECT_EQ(fetchGridPage(pageAddress, services).text, "jsonp1(\"\")");
  fetchGridPage(pageAddress, services);
  const std::vector<std::string> requested = pages.requested();
  ASSERT_EQ(requested.size(), 2u);
  const std::regex stamped(
      R"(/i/asynSearch\.htm\?wid=7&pageNo=3&_ksTS=(\d{13})_(\d+)&callback=jsonp(\d+))");
  std::smatch first;
  std::smatch second;
  ASSERT_TRUE(std::regex_match(requested[0], first, stamped)) << requested[0];
  ASSERT_TRUE(std::regex_match(requested[1], second, stamped)) << requested[1];
  EXPECT_EQ(first[2], first[3]);
  EXPECT_LT(std::stoll(first[2]), std::stoll(second[2]));
}

}  // namespace
}  // namespace shopmover
