// SPDX-License-Identifier: MIT
//
// Databases in the place of files.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>

#include "cli/cli_test_util.h"
#include "connect/sqlite_file.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kShop =
    "CREATE TABLE orders(id INTEGER PRIMARY KEY, item TEXT, price DECIMAL(8,2), day DATE);"
    "INSERT INTO orders VALUES (1, 'tea', 2.5, '2024-01-05'), (2, 'milk', NULL, NULL);";

TEST(CliDatabase, InThePlaceOfAFile) {
  const SqliteFile shop(kShop);
  const std::string table = shop.Url() + "?table=orders";
  const struct {
    std::vector<std::string> arguments;
    const char* out;
  } kRows[] = {
      {{"show", table, "--csv"}, "id,item,price,day\r\n1,tea,2.5,2024-01-05\r\n2,milk,,\r\n"},
      {{"show", shop.Url() + "?query=SELECT item FROM orders WHERE item LIKE '%ea'", "--csv"},
       "item\r\ntea\r\n"},
      {{"eval", "orders.rowCount", "--data", table}, "2\n"},
      {{"eval", "o.sum('price')", "--data", "o=" + table}, "2.5\n"},
      {{"eval", "query[0].n", "--data", shop.Url() + "?query=SELECT 7 AS n"}, "7\n"},
      {{"eval", "loadData('x', '" + table + "')", "--allow-dir", shop.Folder()}, "2\n"},
  };
  for (const auto& row : kRows) {
    const Outcome outcome = Kt(row.arguments);
    EXPECT_EQ(outcome.out, row.out) << row.arguments[1] << outcome.messages;
    EXPECT_EQ(outcome.status, 0);
  }
}

// A URL that selects rows is filtered where they are, wherever it stands.
TEST(CliDatabase, ASelection) {
  const SqliteFile shop(kShop);
  const std::string some =
      shop.Url() + "?table=orders&columns=item,id&sort=id:d&limit=1&filter=length(item) > 2";
  const std::string in_database =
      "in the database: the filter; the choice of 2 of 4 columns; the first 1 rows in their order; "
      "1 row was fetched\n";
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } kRows[] = {
      {{"show", some, "--csv", "--explain"}, "id,item\r\n2,milk\r\n"},
      {{"eval", "o[0].item", "--data", "o=" + some, "--verbose"}, "milk\n"},
  };
  for (const auto& row : kRows) {
    const Outcome outcome = Kt(row.arguments);
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_THAT(outcome.messages, HasSubstr(in_database));
  }
  const std::string call = "loadData('x', \"" + some + " && item != 'milk'\") + x[0].item";
  EXPECT_EQ(Kt({"eval", call, "--allow-dir", shop.Folder()}).out, "1tea\n");
  const Outcome wrong =
      Kt({"eval", "loadData('x', '" + some + " && prize > 1')", "--allow-dir", shop.Folder()});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_THAT(wrong.messages, HasSubstr("filter: unknown variable 'prize'"));
}

TEST(CliDatabase, ChangesAreSaved) {
  const SqliteFile shop(kShop);
  const std::string table = shop.Url() + "?table=orders";
  const std::string all = "SELECT item, price FROM orders ORDER BY id";
  const TestFolder folder;
  const std::string edits = folder.Write("edit.kts", R"(function main() {
    orders.SetColumn(0, "price", 3);
    orders.DeleteRow(1);
    orders.SetColumn(orders.AppendRow(), "item", "ink");
    return 0;
  })");
  EXPECT_EQ(Kt({"run", "--data", table, "--save", "orders=" + table, edits}).status, 0);
  EXPECT_EQ(shop.Run(all), "tea,3|ink,-");

  const std::string saves = folder.Write("save.kts", R"(function main(url) {
    loadData("orders", url);
    orders.SetColumn(0, "price", 4);
    orders.SetColumn(1, "price", 5);
    var saved = saveData("orders", url);
    return saved;
  })");
  const std::vector<std::string> run = {"run", "--allow-dir", shop.Folder(), saves, "main", table};
  EXPECT_EQ(Kt(run).out, "2\n");
  EXPECT_EQ(shop.Run(all), "tea,4|ink,5");

  // Somebody else is quicker; and a trigger that refuses shows where.
  shop.Run(
      "CREATE TRIGGER no BEFORE UPDATE OF price ON orders WHEN new.price > 4 "
      "BEGIN SELECT RAISE(ABORT, 'too dear'); END; UPDATE orders SET price = 1;");
  const Outcome refused = Kt(run);
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.messages,
              HasSubstr("shop.db?table=orders: cannot save 'orders': nothing was saved: 1 of 2 "
                        "changes does not fit what the database has\n"));
  EXPECT_THAT(refused.messages, HasSubstr("shop.db?table=orders: update of id 2: too dear\n"));
  EXPECT_EQ(shop.Run(all), "tea,1|ink,1");
  const Outcome outside = Kt({"run", "--data", table, saves, "main", table});
  EXPECT_THAT(outside.messages, HasSubstr("it is outside the folder of the script"));
  EXPECT_EQ(Kt({"run", "--data", table, "--save", "orders=" + shop.Url(), edits}).status, 1);
  EXPECT_EQ(shop.Run(all), "tea,1|ink,1");
}

TEST(CliDatabase, TheExample) {
  const SqliteFile letters(
      "CREATE TABLE letters(id INTEGER PRIMARY KEY, code TEXT, name TEXT, script TEXT, kind TEXT);"
      "INSERT INTO letters VALUES (1, '0031', 'DIGIT ONE', 'DIGIT', 'digit'), "
      "(2, '03B1', 'GREEK SMALL LETTER ALPHA', 'GREEK', 'small'), "
      "(3, '0061', 'LATIN SMALL LETTER A', 'LATIN', 'small');");
  const Outcome outcome =
      Kt({"run", "--allow-dir", letters.Folder(), KT_PROJECT_DIR "/examples/database/correct.kts",
          "main", letters.Url() + "?table=letters"});
  EXPECT_EQ(outcome.out, "3 rows loaded\n3 changes saved; the new row has the number 4\n")
      << outcome.messages;
  EXPECT_EQ(letters.Run("SELECT id, script, kind FROM letters"),
            "2,Greek,small|3,LATIN,small|4,Greek,letter");
}

TEST(CliDatabase, Faults) {
  const SqliteFile shop(kShop);
  const std::string table = shop.Url() + "?table=orders";
  const TestFolder other;
  const WorkingFolder here(other.Path(""));
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } kRows[] = {
      {{"show", "sqlite:none.db?table=t"},
       2,
       "sqlite:none.db?table=t: error: cannot open: No such file or directory\n"},
      {{"show", shop.Url() + "?table=none"}, 1, "?table=none: error: no such table: none\n"},
      {{"show", shop.Url()}, 1, ": error: expected ?table=NAME or ?query=STATEMENT\n"},
      {{"show", shop.Url() + "?tabel=x"}, 2, "unknown part 'tabel' (table, query, filter, "},
      {{"run", "--data", shop.Url() + "?tabel=x", "a.kts"}, 2, "kt run: --data: '" + shop.Url()},
      {{"eval", "loadData('x', '" + table + "')"},
       1,
       "cannot load '" + table + "': it is outside the folder"},
      {{"eval", "loadData('x', '" + table + "')", "--no-files"}, 1, "no files are allowed"},
      {{"eval", "loadData('x', 'postgresql://h/d?table=t')"},
       1,
       "cannot load 'postgresql://h/d?table=t': the host is not allowed (--allow-host allows one)"},
      {{"eval", "loadData('x', 'postgresql:///d?table=t')", "--allow-all-files"},
       1,
       "a script has to name the host"},
      {{"eval", "loadData('x', 'postgresql://i/d?table=t')", "--allow-host", "h", "--sandbox"},
       1,
       "the host is not allowed"},
  };
  for (const auto& row : kRows) {
    const Outcome outcome = Kt(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << row.arguments[1] << outcome.messages;
    EXPECT_THAT(outcome.messages, HasSubstr(row.message));
  }
}

// Wherever a URL gets into a message, and whatever is wrong with it.
TEST(CliDatabase, PasswordsDoNotShow) {
  const std::string url = "postgresql://u:geheim@127.0.0.1:1/d";
  const std::vector<std::string> kRows[] = {
      {"show", url + "?table=t"},
      {"show", url + "?tabel=t"},
      {"show", url + "?password=geheim"},
      {"show", "x.csv", "--save", url},
      {"run", "--data", "a=" + url + "?table=t", "b.kts"},
      {"run", "--data", url, "b.kts"},
      {"run", "--save", url, "b.kts"},
      {"eval", "loadData('x', '" + url + "?table=t')"},
      {"eval", "loadData('x', '" + url + "?table=t')", "--allow-host", "127.0.0.1"},
      {"eval", "saveData('x', '" + url + "?table=t')"},
      {"eval", "readText('" + url + "')"},
      {"eval", "nothing('" + url + "')"},
      {url},
      {"eval", "--dat", url},
      {"show", url + "/" + std::string(300, 'x')},
  };
  for (std::vector<std::string> arguments : kRows) {
    for (int json = 0; json < 2; ++json) {
      const Outcome outcome = Kt(arguments);
      EXPECT_NE(outcome.status, 0);
      EXPECT_THAT(outcome.messages, Not(HasSubstr("geheim"))) << arguments.back();
      arguments.push_back("--json");
    }
  }
}

// Nor in the list of processes; the script has its argument as it was given.
TEST(CliDatabase, PasswordsAreNotInTheListOfProcesses) {
  const TestFolder folder;
  const std::string script = folder.Write("a.kts", R"(function main(url) {
    print(url);
    print(indexOf(readText("/proc/self/cmdline"), "u:***@h"));
    return indexOf(readText("/proc/self/cmdline"), "geheim");
  })");
  const std::string command = std::string(KT_PROGRAM) + " run --allow-all-files " + script +
                              " main postgresql://u:geheim@h/d 2>&1";
  std::FILE* const pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  for (int unit = std::fgetc(pipe); unit != EOF; unit = std::fgetc(pipe)) {
    out += static_cast<char>(unit);
  }
  ::pclose(pipe);
  EXPECT_THAT(out, ::testing::StartsWith("postgresql://u:geheim@h/d\n"));
  EXPECT_THAT(out, ::testing::EndsWith("\n-1\n"));
  EXPECT_THAT(out, Not(HasSubstr("\n-1\n-1\n")));
}

}  // namespace
