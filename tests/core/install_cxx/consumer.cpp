// A program on the installed qorch.hpp: a search, a global search, a
// replacement with "$$", the streaming UTF-8 converter and the match budget.
// Exit status 0 when every answer is the expected one.
#include <qorch.hpp>

#include <cstdio>
#include <string>
#include <string_view>

int main()
{
    static_assert(qorch::match_budget(0) == 1000000);
    const std::string text = "Tom Sawyer met Huck Finn; Tom Thatcher did not.";
    const qorch::Regex re("Tom ([A-Z][a-z]+)");
    if (!re) return 1;
    const qorch::MatchList all = re.find_all(text);
    if (all.error || all.size() != 2 || all[1][1] != "Thatcher") return 2;
    const qorch::Verdict v = re.matches("Tom Sawyer");
    if (v.error || !v.matched) return 3;
    if (qorch::replace_all(re, qorch::Template("$$$1"), text) != "$Sawyer met Huck Finn; $Thatcher did not.") return 4;
    qorch::Utf8ToUtf16Stream stream;
    std::u16string units = stream.convert("\xE2\x82");
    units += stream.convert("\xAC");
    units += stream.finish();
    if (units != u"\u20AC") return 5;
    const std::string_view parts[] = {"a", "b"};
    if (qorch::join(parts, ',') != "a,b") return 6;
    std::printf("%zu matches, version %s\n", all.size(), qorch::version().versionText);
    return 0;
}
