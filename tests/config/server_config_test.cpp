/*
 * Tests server config parsing in object and array form, with defaults filled for missing fields.
 * It checks the patch variant that treats null as absent, and the two JSON writers. It also checks
 * effective_server_config, which overrides the configured target for the "custom" and "local"
 * shard choices, and game_host_argument, which maps blank or wildcard hosts to loopback.
 */
#include "config/server_config.h"

#include <gtest/gtest.h>

#include "json/writer.h"

namespace quorvin {
namespace {

TEST(ServerConfig, DefaultsAndForms) {
  // An empty object and an empty array both give every default.
  EXPECT_EQ(*deserialize_server_config("{}"), default_server_config());
  EXPECT_EQ(*deserialize_server_config("[]"), default_server_config());
  // Plain deserialisation keeps a zero port, unlike the merge. Keys are case-sensitive, so "Name"
  // is ignored and the default name stays.
  EXPECT_EQ(deserialize_server_config(R"({"tcpPort":0})")->tcp_port, 0);
  EXPECT_EQ(deserialize_server_config(R"({"Name":"x"})")->name, "Quorvin");

  // Array positions are name, description and host. The missing tail elements get defaults such as
  // ports 10300 and 10400.
  Result<ServerConfig> a = deserialize_server_config(R"(["N","","10.0.0.5"])");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->name, "N");
  EXPECT_EQ(a->host, "10.0.0.5");
  EXPECT_EQ(a->tcp_port, 10300);
  EXPECT_EQ(a->udp_port, 10400);
  EXPECT_EQ(a->client_version, "1.65");

  // Ports are read as 16-bit unsigned integers, so a fraction is a type error rather than being
  // rounded.
  EXPECT_EQ(deserialize_server_config(R"({"udpPort":10400.5})").error().message(),
            "invalid type: floating point `10400.5`, expected u16 at line 1 column 18");
  // The full config rejects null for host, while the patch reads the same input as "no change".
  EXPECT_EQ(deserialize_server_config(R"({"host":null})").error().message(),
            "invalid type: null, expected a string at line 1 column 12");
  Result<ServerConfigPatch> patch = deserialize_server_config_patch(R"({"host":null,"tcpPort":0})");
  ASSERT_TRUE(patch.ok());
  EXPECT_FALSE(patch->host.has_value());
  EXPECT_EQ(patch->tcp_port, 0);
}

TEST(ServerConfig, WrittenAsRecordAndAsGenericValue) {
  ServerConfig server;
  server.host = "h";
  std::string out;
  json::Writer writer(out);
  serialize_server_config(writer, server);
  // The record writer uses a fixed field order. The generic value is written with its keys in
  // sorted order, so the two outputs differ only in ordering.
  EXPECT_EQ(out, R"({"name":"Quorvin","description":"","host":"h","tcpPort":10300,"udpPort":10400,"clientVersion":"1.65"})");
  EXPECT_EQ(json::write(server_config_to_value(server)),
            R"({"clientVersion":"1.65","description":"","host":"h","name":"Quorvin","tcpPort":10300,"udpPort":10400})");
}

TEST(ServerConfig, EffectiveTarget) {
  ServerConfig base;
  base.host = " live.example ";
  base.description = "d";
  LauncherSettings settings;
  settings.shard_host = " 10.0.0.9 ";
  settings.shard_tcp_port = 0;
  settings.shard_udp_port = 5000;

  // The selection is trimmed before matching, so " custom " picks the custom target.
  settings.selected_shard = " custom ";
  ServerConfig custom = effective_server_config(base, settings);
  EXPECT_EQ(custom.name, "Custom");
  EXPECT_EQ(custom.host, "10.0.0.9");
  // A zero custom port falls back to the base port 10300, while the nonzero UDP port 5000 is
  // taken.
  EXPECT_EQ(custom.tcp_port, 10300);
  EXPECT_EQ(custom.udp_port, 5000);
  EXPECT_EQ(custom.description, "d");

  settings.shard_host = "  ";
  // A blank custom host keeps the base host exactly, with its surrounding spaces untrimmed.
  EXPECT_EQ(effective_server_config(base, settings).host, " live.example ");

  settings.selected_shard = "local";
  settings.shard_tcp_port = 7000;
  ServerConfig local = effective_server_config(base, settings);
  // "local" forces the name and the loopback host but still applies the configured TCP port 7000.
  EXPECT_EQ(local.name, "Local / LAN");
  EXPECT_EQ(local.host, "127.0.0.1");
  EXPECT_EQ(local.tcp_port, 7000);

  // Matching is case-sensitive, so "Custom" and "LOCAL" match nothing. Those choices, "live" and
  // the empty choice all return the base unchanged.
  for (const char* kind : {"live", "Custom", "LOCAL", ""}) {
    settings.selected_shard = kind;
    EXPECT_EQ(effective_server_config(base, settings), base) << kind;
  }
}

TEST(ServerConfig, GameHostArgument) {
  EXPECT_EQ(game_host_argument(" 0.0.0.0 "), "127.0.0.1");
  EXPECT_EQ(game_host_argument(""), "127.0.0.1");
  EXPECT_EQ(game_host_argument(" \t"), "127.0.0.1");
  EXPECT_EQ(game_host_argument("0.0.0.00"), "0.0.0.00");
  EXPECT_EQ(game_host_argument(" 10.0.0.5 "), "10.0.0.5");
}

}  // namespace
}  // namespace quorvin
