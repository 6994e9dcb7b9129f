#include <gtest/gtest.h>

#include "net/ServiceConfig.h"
#include "platform/atomicFile.h"
#include "tests/support/testFolder.h"
#include "text/gbkText.h"

namespace shopmover {
namespace {

class ServiceConfigTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(runDir_ / "options"); }

  void writeServices(std::string_view text) {
    ASSERT_TRUE(writeFileAtomically(runDir_ / "options" / "services.ini", text));
  }

  const TestFolder testFolder_;
  const std::filesystem::path runDir_ = testFolder_.path();
};

TEST_F(ServiceConfigTest, MissingFileGivesTheDefaults) {
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  const ServiceConfig defaults;
  EXPECT_EQ(config.itemHost, "https://item.taobao.com");
  EXPECT_EQ(config.mallHost, "https://detail.tmall.com");
  EXPECT_EQ(config.gatewayHost, "https://eco.taobao.com");
  EXPECT_EQ(config.configServer, "");
  EXPECT_EQ(config.helpPage, defaults.helpPage);
  EXPECT_EQ(config.timeLimitSeconds, 90);
  EXPECT_EQ(config.caFile, "");
  EXPECT_FALSE(config.keys);
  EXPECT_TRUE(problems.empty());
}

TEST_F(ServiceConfigTest, ReadsEveryKeyHostsWithPortsIncluded) {
  writeServices(
      "[services]\r\nitem_host=localhost:8080\r\nmall_host = localhost:8081\r\n"
      "gateway_host=127.0.0.1:8082\r\nconfig_server=http://127.0.0.1:8082\r\n"
      "help_page=https://help.example/guide\r\ntime_limit=3\r\n");
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  EXPECT_EQ(config.itemHost, "localhost:8080");
  EXPECT_EQ(config.mallHost, "localhost:8081");
  EXPECT_EQ(config.gatewayHost, "127.0.0.1:8082");
  EXPECT_EQ(config.configServer, "http://127.0.0.1:8082");
  EXPECT_EQ(config.helpPage, "https://help.example/guide");
  EXPECT_EQ(config.timeLimitSeconds, 3);
  EXPECT_TRUE(problems.empty());
}

TEST_F(ServiceConfigTest, ConfigServerMayBeAFileAddress) {
  writeServices("[services]\r\nconfig_server=file:///srv/presets\r\n");
  EXPECT_EQ(loadServiceConfig(runDir_).configServer, "file:///srv/presets");
}

struct MalformedCase {
  const char* line;
};

class MalformedServiceValueTest : public ServiceConfigTest,
                                  public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedServiceValueTest, IsReportedOnceAndTheDefaultUsed) {
  writeServices(std::string("[services]\r\n") + GetParam().line + "\r\n");
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  const ServiceConfig defaults;
  EXPECT_EQ(config.itemHost, defaults.itemHost);
  EXPECT_EQ(config.mallHost, defaults.mallHost);
  EXPECT_EQ(config.gatewayHost, defaults.gatewayHost);
  EXPECT_EQ(config.configServer, defaults.configServer);
  EXPECT_EQ(config.helpPage, defaults.helpPage);
  EXPECT_EQ(config.timeLimitSeconds, defaults.timeLimitSeconds);
  ASSERT_EQ(problems.size(), 1u);
  const std::string key = fieldBetween(GetParam().line, "", "=");
  EXPECT_TRUE(containsText(problems[0], key)) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Values, MalformedServiceValueTest,
    testing::Values(MalformedCase{"time_limit=abc"}, MalformedCase{"time_limit=0"},
                    MalformedCase{"time_limit=-5"}, MalformedCase{"time_limit=5s"},
                    MalformedCase{"time_limit=99999999999"},
                    MalformedCase{"item_host=ftp://item.taobao.com"},
                    MalformedCase{"mall_host=https://"}, MalformedCase{"gateway_host=https:/gw"},
                    MalformedCase{"item_host=https://item.taobao.com/item.htm"},
                    MalformedCase{"item_host=localhost:"}, MalformedCase{"item_host=host:70000"},
                    MalformedCase{"gateway_host=gw api"}, MalformedCase{"config_server=ftp://x"},
                    MalformedCase{"config_server=127.0.0.1:8080"},
                    MalformedCase{"help_page=file:///help.html"}));

struct HostCase {
  const char* written;  // the value of item_host
  const char* kept;     // the host as the configuration keeps it
  const char* address;  // serviceAddress of it and "/item.htm?id=1"
  const char* name;     // serviceHostName of it
};

class ServiceHostTest : public ServiceConfigTest, public testing::WithParamInterface<HostCase> {};

TEST_P(ServiceHostTest, KeepsTheSchemeWhichEveryAddressBuiltOnTheHostUses) {
  const HostCase& c = GetParam();
  writeServices(std::string("[services]\r\nitem_host=") + c.written + "\r\n");
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(config.itemHost, c.kept);
  EXPECT_EQ(serviceAddress(config.itemHost, "/item.htm?id=1"), c.address);
  EXPECT_EQ(serviceHostName(config.itemHost), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ServiceHostTest,
    testing::Values(HostCase{"localhost:8080", "localhost:8080",
                             "http://localhost:8080/item.htm?id=1", "localhost:8080"},
                    HostCase{"http://item.example", "http://item.example",
                             "http://item.example/item.htm?id=1", "item.example"},
                    HostCase{"https://item.taobao.com", "https://item.taobao.com",
                             "https://item.taobao.com/item.htm?id=1", "item.taobao.com"},
                    HostCase{"https://127.0.0.1:8443/", "https://127.0.0.1:8443",
                             "https://127.0.0.1:8443/item.htm?id=1", "127.0.0.1:8443"},
                    HostCase{"HTTPS://Item.Example", "https://Item.Example",
                             "https://Item.Example/item.htm?id=1", "Item.Example"}));

TEST_F(ServiceConfigTest, DefaultHostsAreTheMarketplacesHttpsServices) {
  const ServiceConfig defaults;
  EXPECT_EQ(serviceAddress(defaults.gatewayHost, "/router/rest?"),
            "https://eco.taobao.com/router/rest?");
  EXPECT_EQ(serviceAddress(defaults.mallHost, "/item.htm?id=5"),
            "https://detail.tmall.com/item.htm?id=5");
  EXPECT_EQ(serviceHostName(defaults.itemHost), "item.taobao.com");
}

// Problems are UTF-8 text, searched byte for byte.
bool holds(const std::string& problem, const std::string& part) {
  return problem.find(part) != std::string::npos;
}

constexpr std::string_view kPemCertificate =
    "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n";

TEST_F(ServiceConfigTest, CaFileIsTakenRelativeToTheRunDirectoryOrAbsolute) {
  ASSERT_TRUE(writeFileAtomically(runDir_ / "options" / "company.pem", kPemCertificate));
  writeServices("[services]\r\nca_file=options/company.pem\r\n");
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  EXPECT_EQ(config.caFile, runDir_ / "options" / "company.pem");
  EXPECT_EQ(servicesRefusal(config), "");
  EXPECT_TRUE(problems.empty());

  const std::filesystem::path absolute = runDir_ / "bundle.pem";
  ASSERT_TRUE(writeFileAtomically(absolute, kPemCertificate));
  writeServices("[services]\r\nca_file=" + absolute.string() + "\r\n");
  EXPECT_EQ(loadServiceConfig(runDir_, &problems).caFile, absolute);
  EXPECT_TRUE(problems.empty());
}

TEST_F(ServiceConfigTest, UnusableCaFileIsNamedInItsProblemAndRefusesRunsAndCrawls) {
  struct Case {
    const char* file;
    std::string_view content;  // nothing is written when empty
    const char* reason;
  };
  const Case cases[] = {
      {"missing.pem", "", "不存在或无法读取"},
      {"key.pem", "-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n", "不是 PEM"},
      {"der.cer", std::string_view("\x30\x82\x01\xb3\x30\x82", 6), "不是 PEM"},
      {"cut.pem", "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n", "不是 PEM"},
  };
  for (const Case& c : cases) {
    if (!c.content.empty()) {
      ASSERT_TRUE(writeFileAtomically(runDir_ / c.file, c.content));
    }
    writeServices(std::string("[services]\r\nca_file=") + c.file + "\r\n");
    std::vector<std::string> problems;
    const ServiceConfig config = loadServiceConfig(runDir_, &problems);
    EXPECT_EQ(config.caFile, "") << c.file;
    ASSERT_EQ(problems.size(), 1u) << c.file;
    EXPECT_EQ(config.caFileRefusal, problems[0]) << c.file;
    EXPECT_NE(servicesRefusal(config), "") << c.file;
    EXPECT_TRUE(holds(problems[0], (runDir_ / c.file).string())) << problems[0];
    EXPECT_TRUE(holds(problems[0], c.reason)) << problems[0];
  }
}

TEST_F(ServiceConfigTest, KeysSectionGivesTheSellersOwnKeysInFileOrder) {
  writeServices(
      "[services]\r\ntime_limit=5\r\n[keys]\r\n; my own keys\r\nkey1=12345678:"
      "0123abcdef\r\nKEY2=23456789:s3cr:et\r\n[other]\r\nkey3=3:3\r\n");
  std::vector<std::string> problems;
  const ServiceConfig config = loadServiceConfig(runDir_, &problems);
  ASSERT_TRUE(config.keys);
  EXPECT_EQ(*config.keys, (AppKeyList{{"12345678", "0123abcdef"}, {"23456789", "s3cr:et"}}));
  EXPECT_TRUE(problems.empty());
}

TEST_F(ServiceConfigTest, EmptyKeysSectionIsStillTheSellersChoice) {
  writeServices("[keys]\r\n");
  const ServiceConfig config = loadServiceConfig(runDir_);
  ASSERT_TRUE(config.keys);
  EXPECT_TRUE(config.keys->empty());
}

TEST_F(ServiceConfigTest, RefusedKeyLinesAreNamedButTheirSecretsNeverRepeated) {
  struct Case {
    const char* line;
    const char* name;    // the name the problem gives
    const char* reason;  // a part of the problem
  };
  const Case cases[] = {
      {"key1=12345678", "key1", "APPKEY:SECRET"},    {"key1=12345678:", "key1", "APPKEY:SECRET"},
      {"key1=:topsecret", "key1", "APPKEY:SECRET"},  {"key1=", "key1", "APPKEY:SECRET"},
      {"key1= 12345678:topsecret", "key1", "空白"},  {"key1=12345678:topsecret ", "key1", "空白"},
      {"key1=12345678 :topsecret", "key1", "空白"},  {"key1=12345678:top secret", "key1", "空白"},
      {"key1=12345678:topsecret\t", "key1", "空白"}, {"mine=12345678:topsecret", "mine", "key1"},
      {"key=12345678:topsecret", "key", "key1"},
  };
  for (const Case& c : cases) {
    writeServices(std::string("[keys]\r\n") + c.line + "\r\nkey2=87654321:othersecret\r\n");
    std::vector<std::string> problems;
    const ServiceConfig config = loadServiceConfig(runDir_, &problems);
    ASSERT_TRUE(config.keys) << c.line;
    EXPECT_EQ(*config.keys, (AppKeyList{{"87654321", "othersecret"}})) << c.line;
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_TRUE(holds(problems[0], std::string("[keys] ") + c.name + " ")) << problems[0];
    EXPECT_TRUE(holds(problems[0], c.reason)) << problems[0];
    EXPECT_FALSE(holds(problems[0], "topsecret")) << problems[0];
    EXPECT_FALSE(holds(problems[0], "secret")) << problems[0];
  }
}

TEST_F(ServiceConfigTest, SavedKeysReadBackAndReplaceTheFormerOnes) {
  const std::filesystem::path fresh = runDir_ / "fresh";  // no options folder yet
  const AppKeyList keys{{"1001", "s:1"}, {gbk("店铺"), "s2"}};
  ASSERT_TRUE(saveServiceKeys(fresh, {{"old", "gone"}}));
  ASSERT_TRUE(saveServiceKeys(fresh, keys));
  ASSERT_TRUE(saveConfigServer(fresh, "http://127.0.0.1:8080"));
  const ServiceConfig config = loadServiceConfig(fresh);
  EXPECT_EQ(config.keys, keys);
  EXPECT_EQ(config.configServer, "http://127.0.0.1:8080");
}

TEST_F(ServiceConfigTest, PairsThatCannotBeReadBackAreNotSaved) {
  writeServices("[keys]\r\nkey1=kept:secret\r\n");
  const AppKeyPair cases[] = {{"", "s"}, {"k", ""}, {"k y", "s"}, {"k", "s\tt"}, {"k:1", "s"}};
  for (const AppKeyPair& pair : cases) {
    SCOPED_TRACE(pair.appKey + "/" + pair.appSecret);
    const std::optional<std::string> problem = keyPairProblem(pair);
    ASSERT_TRUE(problem);
    if (!pair.appSecret.empty()) {
      EXPECT_FALSE(containsText(*problem, pair.appSecret));
    }
    EXPECT_FALSE(saveServiceKeys(runDir_, {{"good", "one"}, pair}));
  }
  EXPECT_EQ(loadServiceConfig(runDir_).keys, (AppKeyList{{"kept", "secret"}}));
  EXPECT_FALSE(keyPairProblem({"k", "s:1"}));
}

}  // namespace
}  // namespace shopmover
