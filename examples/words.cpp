// words.cpp - the C++ layer: every capitalised word after "Tom" in a text,
// and the text with those words bracketed.
#include <qorch.hpp>

#include <cstdio>
#include <string>

int main()
{
    const std::string text = "Tom Sawyer met Huck Finn; Tom Thatcher did not.";
    qorch::Regex re("Tom ([A-Z][a-z]+)");
    if (!re) {
        std::printf("%s at offset %d\n", re.error().message(), re.error().offset);
        return 1;
    }
    int count = 0;
    for (const qorch::Match& m : re.find_all(text)) {
        std::printf("%.*s at %zu\n", static_cast<int>(m[1].size()), m[1].data(), m.position(text, 1));
        ++count;
    }
    const std::string out = qorch::replace_all(re, qorch::Template("Tom [$1]"), text);
    std::printf("%s\n", out.c_str());
    return count == 2 && out == "Tom [Sawyer] met Huck Finn; Tom [Thatcher] did not." ? 0 : 1;
}
