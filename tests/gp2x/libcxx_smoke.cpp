// The C++ library of the GP2X build at work on its target: the parts of it the
// program uses (strings and their numbers, the string and file streams, the
// containers, std::function, statics) run and give the right answers, on the
// C library and the compiler's builtins it is linked with.
// Usage: libcxx_smoke FOLDER   (a folder it may write a file in)
// Prints one line per failed check and "N passed, N failed"; exits 1 when one
// failed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

int passed = 0;
int failed = 0;

void check(const char* what, const std::string& got, const std::string& want) {
    if (got == want) {
        passed++;
        return;
    }
    failed++;
    std::printf("FAIL %s: got \"%s\", want \"%s\"\n", what, got.c_str(), want.c_str());
}

void check(const char* what, bool ok) {
    check(what, ok ? "true" : "false", "true");
}

void strings() {
    // Beyond the short form (10 characters on 32 bits) and grown again.
    std::string s = "0123456789";
    s += "abcdefghij";
    for (int i = 0; i < 100; i++)
        s += static_cast<char>('A' + i % 26);
    check("string length", std::to_string(s.size()), "120");
    check("string substr", s.substr(8, 4), "89ab");
    check("string find", std::to_string(s.find("XYZ")), "43");
    check("string rfind", std::to_string(s.rfind('A')), "98");
    check("string compare", s.compare(0, 3, "012") == 0 && s < "1");
    // The numbers go through the library's own conversions and the 64-bit
    // divisions of the builtins.
    struct {
        std::string got, want;
    } numbers[] = {
        {std::to_string(0), "0"},
        {std::to_string(-2147483647 - 1), "-2147483648"},
        {std::to_string(4294967295u), "4294967295"},
        {std::to_string(-9223372036854775807LL - 1), "-9223372036854775808"},
        {std::to_string(18446744073709551615ULL), "18446744073709551615"},
        {std::to_string(1.5), "1.500000"},
    };
    for (const auto& n : numbers)
        check("to_string", n.got, n.want);
}

void string_streams() {
    std::ostringstream out;
    out << 42 << ' ' << -7 << ' ' << std::hex << 255 << std::dec << ' ' << 2.5 << ' ' << 1e20 << ' '
        << 123456789012LL << ' ' << "end";
    check("ostringstream", out.str(), "42 -7 ff 2.5 1e+20 123456789012 end");
    std::istringstream in("17 word -3.25");
    int n = 0;
    std::string word;
    double d = 0;
    in >> n >> word >> d;
    check("istringstream", std::to_string(n) + word + std::to_string(d), "17word-3.250000");
    check("istringstream at end", !(in >> n) && in.eof());
}

// The program's way of reading a file: its stream buffer poured into a string
// stream. Larger than the C library's buffer, with bytes text mode would touch.
void file_streams(const std::string& folder) {
    std::string content;
    for (int i = 0; i < 20000; i++)
        content += static_cast<char>(i * 7 % 256);
    content += "\r\n\n";
    std::string path = folder + "/smoke.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        check("ofstream written", out.good());
    }
    std::ifstream in(path, std::ios::binary);
    check("ifstream open", in.is_open());
    std::ostringstream text;
    text << in.rdbuf();
    check("ifstream content", text.str() == content && !in.bad());
    in.clear();
    in.seekg(0, std::ios::end);
    check("ifstream size", std::to_string(static_cast<long long>(in.tellg())),
          std::to_string(content.size()));
    in.seekg(14000);
    char c = 0;
    in.get(c);
    check("ifstream seek", c == content[14000]);
    std::ifstream missing(folder + "/no such file");
    check("ifstream of a missing file", !missing.is_open());
    std::ofstream lines(folder + "/smoke.txt");
    lines << "first line\nsecond " << 2 << '\n';
    lines.close();
    std::ifstream back(folder + "/smoke.txt");
    std::string first, second;
    std::getline(back, first);
    std::getline(back, second);
    check("text lines", first + "|" + second, "first line|second 2");
    std::remove(path.c_str());
    std::remove((folder + "/smoke.txt").c_str());
}

void containers() {
    std::map<std::string, int> names;
    for (const char* k : {"pear", "apple", "fig", "kiwi", "date"})
        names[k] = static_cast<int>(std::string(k).size());
    names.erase("fig");
    std::string order;
    for (const auto& [k, v] : names)
        order += k + "=" + std::to_string(v) + " ";
    check("map order", order, "apple=5 date=4 kiwi=4 pear=4 ");

    // Enough entries to rehash many times (the library's primes), with keys
    // that differ only above 32 bits.
    std::unordered_map<uint64_t, uint16_t> composed;
    for (uint64_t i = 0; i < 5000; i++)
        composed[(i << 32) | 0x41] = static_cast<uint16_t>(i);
    bool all = composed.size() == 5000;
    for (uint64_t i = 0; i < 5000; i++) {
        auto it = composed.find((i << 32) | 0x41);
        all = all && it != composed.end() && it->second == i;
    }
    check("unordered_map", all && composed.count(0x42) == 0);

    std::list<int> list = {5, 3, 9, 1};
    std::list<int> more = {7, 3};
    list.splice(list.begin(), more);
    list.sort();
    list.unique();
    list.remove(9);
    std::string listed;
    for (int v : list)
        listed += std::to_string(v);
    check("list", listed, "1357");

    // Across many of the deque's blocks at both ends.
    std::deque<int> deque;
    for (int i = 0; i < 3000; i++) {
        deque.push_back(i);
        deque.push_front(-i);
    }
    for (int i = 0; i < 1000; i++) {
        deque.pop_front();
        deque.pop_back();
    }
    check("deque",
          std::to_string(deque.size()) + " " + std::to_string(deque.front()) + " " +
              std::to_string(deque.back()) + " " + std::to_string(deque[2000]),
          "4000 -1999 1999 0");

    std::vector<std::pair<int, std::string>> pairs;
    for (int i = 0; i < 300; i++)
        pairs.emplace_back(i % 3, std::to_string(i));
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    check("stable_sort", pairs.front().second + " " + pairs[100].second + " " + pairs.back().second,
          "2 1 297");
    std::vector<std::string> words = {"delta", "alpha", "charlie", "bravo"};
    std::sort(words.begin(), words.end());
    check("sort", words.front() + words.back(), "alphadelta");
}

void functions() {
    std::function<int(int)> empty;
    check("empty function", !empty);
    int base = 10;
    std::function<int(int)> small = [base](int x) { return base + x; };
    // Too big for the function's own buffer: held on the heap.
    std::vector<int> table(64, 3);
    std::string label = "a label longer than the short string form";
    std::function<int(int)> big = [table, label](int x) {
        return table[static_cast<size_t>(x)] + static_cast<int>(label.size());
    };
    std::function<int(int)> copy = big;
    big = small;
    check("function",
          std::to_string(small(5)) + " " + std::to_string(copy(1)) + " " + std::to_string(big(1)),
          "15 44 11");
}

int made = 0;

std::vector<char>& shared_buffer() {
    static std::vector<char> buffer(made++ + 100);
    return buffer;
}

void statics() {
    std::vector<char>* first = &shared_buffer();
    std::vector<char>* second = &shared_buffer();
    check("function static made once", first == second && made == 1 && first->size() == 100);
    char* block = new char[1 << 20];
    block[(1 << 20) - 1] = 1;
    check("operator new", block != nullptr && reinterpret_cast<uintptr_t>(block) % 8 == 0);
    delete[] block;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    strings();
    string_streams();
    file_streams(argv[1]);
    containers();
    functions();
    statics();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
