// SPDX-License-Identifier: MIT
//
// What a dataset has of a table of PostgreSQL, compared with what psql says of the same values.
#include <chrono>
#include <thread>

#include "classlib/base/Kt_Codes.h"
#include "connect/connect_test_util.h"
#include "connect/postgresql_server.h"

namespace {

class PostgresqlLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.IsThere()) GTEST_SKIP() << server_.WhyNot();
    database_ = OpenUrl(server_.Url(), {}, error_);
    ASSERT_NE(database_, nullptr) << error_;
  }

  const PostgresqlServer& server_ = PostgresqlServer::Get();
  std::unique_ptr<Kt_Database> database_;
  std::string error_;
};

TEST_F(PostgresqlLoad, TypesAndValues) {
  const struct {
    const char* query;
    const char* shown;
  } kRows[] = {
      {"VALUES (1::int2), (NULL), (-32768)", "column1:long|1|-|-32768"},
      {"VALUES (2147483647), (-2147483648)", "column1:long|2147483647|-2147483648"},
      {"VALUES (1::int8), (2147483648)", "column1:double|1|2147483648"},
      {"VALUES (NULL), (2147483648), (9007199254740993)",
       "column1:string|-|2147483648|9007199254740993"},
      {"VALUES (1::oid), (4294967295::oid)", "column1:double|1|4294967295"},
      {"VALUES (true), (NULL), (false)", "column1:long|1|-|0"},
      {"VALUES (0.1::float4), ('NaN'), ('-Infinity')", "column1:double|0.1|nan|-inf"},
      {"VALUES (0.1::float8), (1e300)", "column1:double|0.1|1e+300"},
      // Exact numbers.
      {"VALUES (12.50), (-0.0001), (0), (922337203685477.5807), (100000000), (10000.5)",
       "column1:currency|12.5|-0.0001|0|922337203685477.5807|100000000|10000.5"},
      {"VALUES (12.50), (NULL), (0.00001)", "column1:string|12.5|-|0.00001"},
      {"VALUES (-123456789012345678901234567890.1230), (0.00000001), (1e-20::numeric), (-7)",
       "column1:string|-123456789012345678901234567890.123|0.00000001|0.00000000000000000001|-7"},
      {"VALUES (922337203685477.5808), (10000.00010001), (1e20::numeric)",
       "column1:string|922337203685477.5808|10000.00010001|100000000000000000000"},
      {"VALUES ('NaN'::numeric), ('-Infinity'), (1)", "column1:string|NaN|-Infinity|1"},
      // Dates.
      {"VALUES (date '2024-01-05'), (NULL), (date '0001-01-01'), (date '9999-12-31')",
       "column1:datetime|2024-01-05|-|0001-01-01|9999-12-31"},
      {"VALUES (date '2024-01-05'), (date 'infinity'), (date '10000-02-29'), (date '0044-03-15 "
       "BC')",
       "column1:string|2024-01-05|infinity|10000-02-29|0044-03-15 BC"},
      {"VALUES (timestamp '2024-01-05 08:30:00'), (timestamp '1899-12-29 23:59:59')",
       "column1:datetime|2024-01-05 08:30:00|1899-12-29 23:59:59"},
      {"VALUES (timestamptz '2024-01-05 08:30:00+02')", "column1:datetime|2024-01-05 06:30:00"},
      {"VALUES (timestamp '2024-01-05'), (timestamp '2500-01-01 00:00:00.000001')",
       "column1:string|2024-01-05|2500-01-01 00:00:00.000001"},
      {"VALUES (timestamptz '-infinity'), (timestamptz '294276-12-31 23:59:59.5+00')",
       "column1:string|-infinity|294276-12-31 23:59:59.5+00"},
      {"VALUES (timestamp '4713-01-01 00:00:01 BC')", "column1:string|4713-01-01 00:00:01 BC"},
      // Texts, and what becomes a text.
      {"VALUES (''), (NULL), ('B\u00E4r \U0001F600')", "column1:string||-|B\u00E4r \U0001F600"},
      {"SELECT 'a'::char(3) AS c, 'x'::\"char\" AS k, 'n'::name AS n",
       "c:string k:string n:string|a   x n"},
      {"SELECT '\\x00ff'::bytea AS b, ''::bytea AS e", "b:binary e:binary|00ff "},
      {"SELECT '{\"a\": 1}'::json AS j, '{\"a\":  1}'::jsonb AS k",
       "j:string k:string|{\"a\": 1} {\"a\": 1}"},
      {"SELECT '3b241101-e2bb-4255-8caf-4136c566a962'::uuid AS u",
       "u:string|3b241101-e2bb-4255-8caf-4136c566a962"},
      {"SELECT ARRAY[1,NULL] AS a, time '08:30' AS t, interval '1 day 2 hours' AS i, "
       "point(1,2) AS p, inet '10.0.0.1' AS n, money '1.5' AS m",
       "a:string t:string i:string p:string n:string m:string|"
       "{1,NULL} 08:30:00 1 day 02:00:00 (1,2) 10.0.0.1/32 $1.50"},
      {"SELECT NULL::int AS a, NULL::numeric AS b, NULL::date AS c, NULL::bytea AS d, NULL AS e, "
       "NULL::float4 AS f, NULL::point AS g",
       "a:long b:currency c:datetime d:binary e:string f:double g:string|- - - - - - -"},
      // Statements of every shape.
      {"SELECT 1 AS a, 2 AS a, 3 AS \"A\", point(1,2) AS a",
       "a:long a_2:long A_3:long a_4:string|1 2 3 (1,2)"},
      {"SELECT 1 AS a -- a comment", "a:long|1"},
      {"/* one */ SELECT 1 AS a;", "a:long|1"},
      {"SELECT ';' AS a, point(0,0) AS p -- ;", "a:string p:string|; (0,0)"},
      {"(SELECT 1 AS a) UNION ALL SELECT 2", "a:long|1|2"},
      {"WITH x AS (SELECT 5 AS a) SELECT * FROM x", "a:long|5"},
      {"SHOW TimeZone", "TimeZone:string|UTC"},
      {"SELECT 1 AS a WHERE false", "a:long"},
  };
  for (const auto& row : kRows) EXPECT_EQ(Answered(*database_, row.query), row.shown) << row.query;
}

TEST_F(PostgresqlLoad, AgreesWithPsql) {
  const std::string made =
      "SELECT i, (i * 37 % 1000) - 500 AS small, i::int8 * 1234567 AS big, "
      "((i * 7919 % 100003) - 50000) * 0.0001 AS amount, i / 7.0::float8 AS real, "
      "'text ' || i || repeat('\u00E4', i % 40) AS name, NULLIF(i % 3, 0) AS third, "
      "date '1999-12-25' + i AS day, i % 2 = 0 AS even FROM generate_series(1, 3000) AS i";
  for (const char* const part : {"sum(small)", "sum(big)", "sum(amount)", "count(third)",
                                 "count(DISTINCT name)", "max(day)"}) {
    const std::string asked = std::string("SELECT ") + part + " AS v FROM (" + made + ") AS q";
    Kt_Dataset one;
    ASSERT_EQ(database_->Query(asked, {}, one, error_), 1) << error_;
    EXPECT_EQ(one.ReadColumn(0, 0).ToString().ToUtf8(), server_.Run(asked)) << part;
  }
  Kt_Dataset all;
  ASSERT_EQ(database_->Query(made, {}, all, error_), 3000) << error_;
  std::string text;
  for (kt_long row = 0; row < all.GetRowCount(); ++row) {
    if (row > 0) text += '|';
    for (const char16_t* const id : {u"i", u"small", u"big", u"amount", u"name", u"third"}) {
      if (*id != u'i') text += ',';
      text += Shown(all.ReadColumn(row, all.GetColIndex(id)));
    }
    text += ',' + std::string(all.ReadColumn(row, all.GetColIndex(u"even")).AsLong() ? "t" : "f");
  }
  EXPECT_EQ(text, server_.Run("SELECT i, small, big, trim_scale(amount), name, third, even FROM (" +
                              made + ") AS q"));
}

TEST_F(PostgresqlLoad, ParametersAreBound) {
  Kt_Variant binary;
  binary.SetBinary("\0\xff", 2);
  const Kt_Variant values[] = {kt_long{-7},
                               2.5,
                               Kt_Currency::FromUnits(12345),
                               u"a'; DROP TABLE t; --",
                               Kt_DateTime{45296.5},
                               binary,
                               Kt_Variant(true),
                               Kt_Variant()};
  EXPECT_EQ(Answered(*database_,
                     "SELECT $1::int a, $2::float8 b, $3::numeric c, $4::text d, $5::timestamp e, "
                     "$6::bytea f, $7::bool g, $8::text h, point(1,2) p",
                     values),
            "a:long b:double c:currency d:string e:datetime f:binary g:long h:string p:string|"
            "-7 2.5 1.2345 a'; DROP TABLE t; -- 2024-01-05 12:00:00 00ff 1 - (1,2)");
  const Kt_Variant zero[] = {Kt_Variant(std::u16string_view(u"a\0b", 3))};
  EXPECT_EQ(Answered(*database_, "SELECT $1::text", zero),
            "!a zero in a text, which PostgreSQL does not have");
}

TEST_F(PostgresqlLoad, RefusesWhatIsNoQuestion) {
  server_.Run(
      "CREATE TABLE IF NOT EXISTS kept(a int); TRUNCATE kept; INSERT INTO kept VALUES (1);");
  const struct {
    const char* query;
    const char* reason;
  } kRows[] = {
      {"SELECT * FROM none", "relation \"none\" does not exist"},
      {"SELEC 1", "syntax error at or near \"SELEC\""},
      {"", "the statement has no rows as its answer"},
      {"SELECT 1; DELETE FROM kept", "cannot insert multiple commands into a prepared statement"},
      {"DELETE FROM kept", "cannot execute DELETE in a read-only transaction"},
      {"WITH d AS (DELETE FROM kept RETURNING *) SELECT * FROM d", "in a read-only transaction"},
      {"SELECT 1) TO PROGRAM 'touch /tmp/never' --", "syntax error at or near \")\""},
      {"SELECT 1/0", "division by zero"},
      {"SELECT 1/(3-i) FROM generate_series(1, 5) AS i", "division by zero"},
      {"SELECT set_config('transaction_read_only', 'off', false), nextval('none')",
       "relation \"none\" does not exist"},
  };
  for (const auto& row : kRows) {
    const std::string answered = Answered(*database_, row.query);
    EXPECT_EQ(answered.substr(0, 1), "!") << answered;
    EXPECT_NE(answered.find(row.reason), answered.npos) << row.query << answered;
    EXPECT_EQ(Answered(*database_, "SELECT 1 AS a"), "a:long|1") << "after " << row.query;
  }
  EXPECT_EQ(server_.Run("SELECT count(*) FROM kept"), "1");
}

TEST_F(PostgresqlLoad, Connections) {
  const auto fails_with = [&](const std::string& url, const std::string& reason) {
    EXPECT_EQ(OpenUrl(url, {}, error_), nullptr);
    EXPECT_NE(error_.find(reason), error_.npos) << error_;
    EXPECT_EQ(error_.find("geheim"), error_.npos) << error_;
  };
  EXPECT_NE(OpenUrl(server_.UrlWithPassword("secret%20word"), {}, error_), nullptr) << error_;
  fails_with(server_.UrlWithPassword("geheim"), "password authentication failed for user \"kt\"");
  fails_with(server_.Url("none"), "database \"none\" does not exist");
  fails_with("postgresql://kt:geheim@127.0.0.1:1/shop", "Connection refused");
  fails_with("postgresql://kt:geheim@127.0.0.1:" + server_.Port() + "/shop?sslmode=require",
             "server does not support SSL");
  // A server that is there and says nothing.
  Kt_RunBudget budget;
  budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  const Kt_BoundedWork bounds(budget);
  Kt_Dataset dataset;
  EXPECT_EQ(database_->Query("SELECT pg_sleep(60)", {}, dataset, error_), kErrDeadline);
}

TEST_F(PostgresqlLoad, BoundsStopALoad) {
  const char* const kLong = "SELECT generate_series(1, 50000000), repeat('x', 100)";
  Kt_Dataset dataset;
  ASSERT_EQ(database_->Query("SELECT 5 AS five", {}, dataset, error_), 1) << error_;
  {
    Kt_RunBudget budget;
    budget.limit_steps = 20000;
    const Kt_BoundedWork bounds(budget);
    EXPECT_EQ(database_->Query(kLong, {}, dataset, error_), kErrStepBudget);
  }
  {
    std::atomic<bool> cancel = false;
    Kt_RunBudget budget;
    budget.cancel = &cancel;
    const Kt_BoundedWork bounds(budget);
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancel = true;
    });
    EXPECT_EQ(database_->Query(kLong, {}, dataset, error_), kErrCancelled);
    other.join();
  }
  {
    const Kt_CountedMemory bound(1 << 20);
    EXPECT_EQ(database_->Query(kLong, {}, dataset, error_), kErrNoMemory);
  }
  EXPECT_EQ(Shown(dataset), "five:long|5");
  EXPECT_EQ(Answered(*database_, "SELECT 1 AS a"), "a:long|1")
      << "the connection is as good as new";
}

// The server ends the connection while rows come, or between two statements.
TEST_F(PostgresqlLoad, LostConnections) {
  Kt_Dataset dataset;
  ASSERT_EQ(database_->Query("SELECT pg_backend_pid() AS pid", {}, dataset, error_), 1);
  const std::string pid = dataset.ReadColumn(0, 0).ToString().ToUtf8();
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server_.Run("SELECT pg_terminate_backend(" + pid + ")");
  });
  EXPECT_LT(database_->Query("SELECT i, pg_sleep(0.001) FROM generate_series(1, 100000) AS i", {},
                             dataset, error_),
            0);
  other.join();
  EXPECT_EQ(error_, "terminating connection due to administrator command");
  EXPECT_EQ(dataset.GetRowCount(), 1) << "as it was";
  EXPECT_LT(database_->Query("SELECT 1 AS a", {}, dataset, error_), 0);
  EXPECT_TRUE(database_->IsLost());
}

}  // namespace
