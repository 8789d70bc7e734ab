// Tests the Windows DLLs qorchs8-6.1.dll and qorcore-6.1.dll the way a
// program sees them: LoadLibrary, every listed name through GetProcAddress,
// calls through stdcall function-pointer types with the stack pointer
// measured around each call, and the version resources.
// The names come from the repository's export lists; the argument bytes
// from the module-definition files written when the DLLs were linked.
#include "qorch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Export {
    const char* name;
    int argBytes;
    const char* aliasOf; // "" unless the DLL exports it as another function's name
};

const Export kQorchExports[] = {
#define QORCH_DLL_EXPORT(name, bytes, alias) {name, bytes, alias},
#include "qorch_export_table.h"
#undef QORCH_DLL_EXPORT
};
const Export kCoreExports[] = {
#define QORCH_DLL_EXPORT(name, bytes, alias) {name, bytes, alias},
#include "qorcore_export_table.h"
#undef QORCH_DLL_EXPORT
};

// The export lists as the repository has them, and the pairs of names that
// are one function ({"a", "b"}), both listed.
#include "windows_dll_lists.h"

// Loads a DLL by full path; its own directory is searched for the DLLs it
// imports (qorcore-6.1.dll beside qorchs8-6.1.dll).
HMODULE load(const char* path)
{
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

class Dlls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        core_ = load(QORCORE_DLL_PATH);
        qorch_ = load(QORCH_DLL_PATH);
    }
    static void TearDownTestSuite()
    {
        if (qorch_ != nullptr) FreeLibrary(qorch_);
        if (core_ != nullptr) FreeLibrary(core_);
        qorch_ = core_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(core_, nullptr) << "LoadLibrary(" << QORCORE_DLL_PATH << ") failed: " << GetLastError();
        ASSERT_NE(qorch_, nullptr) << "LoadLibrary(" << QORCH_DLL_PATH << ") failed: " << GetLastError();
    }
    static FARPROC qorch(const char* name) { return GetProcAddress(qorch_, name); }
    static FARPROC core(const char* name) { return GetProcAddress(core_, name); }

    static HMODULE qorch_;
    static HMODULE core_;
};
HMODULE Dlls::qorch_ = nullptr;
HMODULE Dlls::core_ = nullptr;

// ---- calls with the stack pointer measured ----------------------------

struct RawCall {
    FARPROC fn;
    const std::uint32_t* args;
    std::uint32_t count;
};

struct RawResult {
    std::uint32_t eax;     // the return value (meaningless for void functions)
    std::int32_t espShift; // stack pointer after the call minus before the pushes
};

// Pushes count 32-bit arguments right to left on a 16-byte aligned stack,
// calls fn and reports how far the stack pointer moved: 0 when the callee
// removed its arguments (stdcall), -4 * count when it left them (cdecl).
RawResult rawCall(FARPROC fn, const std::uint32_t* args, std::uint32_t count)
{
    const RawCall call = {fn, args, count};
    std::uint32_t eax;
    std::uint32_t shift;
    asm volatile(
        "movl %%esp, %%edi\n\t"          // the caller's stack pointer
        "movl 8(%%ebx), %%ecx\n\t"       // count
        "andl $-16, %%esp\n\t"
        "leal (,%%ecx,4), %%eax\n\t"
        "negl %%eax\n\t"
        "andl $15, %%eax\n\t"
        "subl %%eax, %%esp\n\t"          // aligned once the arguments are pushed
        "movl %%esp, %%esi\n\t"          // the stack pointer before the pushes
        "movl 4(%%ebx), %%edx\n"         // args
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "call *(%%ebx)\n\t"
        "movl %%esp, %%ecx\n\t"
        "subl %%esi, %%ecx\n\t"
        "movl %%edi, %%esp\n\t"
        : "=a"(eax), "=c"(shift)
        : "b"(&call)
        : "edx", "esi", "edi", "memory", "cc");
    return {eax, static_cast<std::int32_t>(shift)};
}

// Function pointers of one type from another, without the compiler's
// warning about incompatible function types.
template <typename To, typename From>
To fnCast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)(void)>(f));
}

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The probe measures what it should: a cdecl function leaves its arguments.
extern "C" int __cdecl cdeclAdd(int a, int b) { return a + b; }
extern "C" int __stdcall stdcallAdd(int a, int b) { return a + b; }

TEST(RawCall, MeasuresWhoRemovesTheArguments)
{
    const std::uint32_t args[] = {40, 2};
    RawResult c = rawCall(fnCast<FARPROC>(&cdeclAdd), args, 2);
    EXPECT_EQ(c.eax, 42u);
    EXPECT_EQ(c.espShift, -8);
    RawResult s = rawCall(fnCast<FARPROC>(&stdcallAdd), args, 2);
    EXPECT_EQ(s.eax, 42u);
    EXPECT_EQ(s.espShift, 0);
}

// ---- the export lists ---------------------------------------------------

template <size_t N>
const Export* findExport(const Export (&table)[N], const std::string& name)
{
    for (const Export& e : table) {
        if (name == e.name) return &e;
    }
    return nullptr;
}

TEST_F(Dlls, EveryListedNameIsFound)
{
    for (const char* name : kQorchListed) {
        EXPECT_NE(qorch(name), nullptr) << name;
        EXPECT_NE(findExport(kQorchExports, name), nullptr) << name << " is not in the DLL's module-definition file";
    }
    for (const char* name : kCoreListed) {
        EXPECT_NE(core(name), nullptr) << name;
        EXPECT_NE(findExport(kCoreExports, name), nullptr) << name;
    }
    EXPECT_EQ(sizeof kQorchExports / sizeof kQorchExports[0], sizeof kQorchListed / sizeof kQorchListed[0]);
    EXPECT_EQ(sizeof kCoreExports / sizeof kCoreExports[0], sizeof kCoreListed / sizeof kCoreListed[0]);
}

TEST_F(Dlls, DecoratedNamesAreNotExported)
{
    for (const Export& e : kQorchExports) {
        const std::string decorated = std::string(e.name) + "@" + std::to_string(e.argBytes);
        EXPECT_EQ(qorch(decorated.c_str()), nullptr) << decorated;
        EXPECT_EQ(qorch(("_" + decorated).c_str()), nullptr) << "_" << decorated;
        EXPECT_EQ(qorch(("_" + std::string(e.name)).c_str()), nullptr) << "_" << e.name;
    }
    for (const Export& e : kCoreExports) {
        const std::string decorated = std::string(e.name) + "@" + std::to_string(e.argBytes);
        EXPECT_EQ(core(decorated.c_str()), nullptr) << decorated;
    }
    // The core library's functions belong to qorcore alone.
    for (const char* name : kCoreListed) {
        EXPECT_EQ(qorch(name), nullptr) << name;
    }
}

TEST_F(Dlls, OneFunctionUnderTwoNames)
{
    for (const auto& pair : kQorchAliases) {
        FARPROC a = qorch(pair.first);
        FARPROC b = qorch(pair.second);
        ASSERT_NE(a, nullptr) << pair.first;
        EXPECT_EQ(a, b) << pair.first << " and " << pair.second;
    }
    for (const Export& e : kQorchExports) {
        if (e.aliasOf[0] != '\0') {
            EXPECT_EQ(qorch(e.name), qorch(e.aliasOf)) << e.name;
        }
    }
}

// Every export, called with all-zero arguments (null pointers, zero lengths
// and values), must come back with the stack as it was: the callee removes
// exactly its arguments. A cdecl function, or one whose export name points
// at the wrong code, fails here.
TEST_F(Dlls, EveryExportRemovesItsArguments)
{
    const std::vector<std::uint32_t> zeros(64, 0);
    for (const Export& e : kQorchExports) {
        ASSERT_EQ(e.argBytes % 4, 0) << e.name;
        ASSERT_LE(e.argBytes / 4, 64) << e.name;
        FARPROC fn = qorch(e.name);
        ASSERT_NE(fn, nullptr) << e.name;
        RawResult r = rawCall(fn, zeros.data(), e.argBytes / 4);
        EXPECT_EQ(r.espShift, 0) << e.name << " with " << e.argBytes / 4 << " arguments";
    }
}

TEST_F(Dlls, CoreExportsRemoveTheirArguments)
{
    FARPROC count = core("ownGetNumThreads");
    FARPROC alloc = core("qorMalloc");
    FARPROC release = core("qorFree");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(alloc, nullptr);
    ASSERT_NE(release, nullptr);

    RawResult n = rawCall(count, nullptr, 0);
    EXPECT_EQ(n.espShift, 0);
    EXPECT_GE(static_cast<std::int32_t>(n.eax), 1);

    const std::uint32_t len[] = {1000};
    RawResult block = rawCall(alloc, len, 1);
    EXPECT_EQ(block.espShift, 0);
    ASSERT_NE(block.eax, 0u);
    std::memset(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block.eax)), 0x5A, 1000);
    const std::uint32_t p[] = {block.eax};
    EXPECT_EQ(rawCall(release, p, 1).espShift, 0);

    const std::uint32_t zero[] = {0};
    RawResult none = rawCall(alloc, zero, 1);
    EXPECT_EQ(none.espShift, 0);
    EXPECT_EQ(none.eax, 0u);
    EXPECT_EQ(rawCall(release, zero, 1).espShift, 0);

    // Through the header's types.
    using CountFn = Qor32s(__stdcall*)(void);
    using MallocFn = void*(__stdcall*)(Qor32s);
    using FreeFn = void(__stdcall*)(void*);
    EXPECT_GE(fnCast<CountFn>(count)(), 1);
    void* q = fnCast<MallocFn>(alloc)(64);
    ASSERT_NE(q, nullptr);
    fnCast<FreeFn>(release)(q);
}

// ---- calls with real arguments, through stdcall pointer types -------------

using GetLibVersionFn = const QorLibraryVersion*(__stdcall*)(void);
using FindC8Fn = QorStatus(__stdcall*)(const Qor8u*, Qor32s, Qor8u, Qor32s*);
using FindC16Fn = QorStatus(__stdcall*)(const Qor16u*, Qor32s, Qor16u, Qor32s*);
using Find8Fn = QorStatus(__stdcall*)(const Qor8u*, Qor32s, const Qor8u*, Qor32s, Qor32s*);
using FindAny8Fn = QorStatus(__stdcall*)(const Qor8u*, Qor32s, const Qor8u*, Qor32s, Qor32s*);

bool listed(const char* name)
{
    for (const char* n : kQorchListed) {
        if (std::strcmp(n, name) == 0) return true;
    }
    return false;
}

TEST_F(Dlls, VersionRecordThroughTheDll)
{
    auto fn = fnCast<GetLibVersionFn>(qorch("qorchGetLibVersion"));
    ASSERT_NE(fn, nullptr);
    const QorLibraryVersion* v = fn();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v, fn());
    EXPECT_EQ(v->major, 6);
    EXPECT_EQ(v->minor, 1);
    EXPECT_EQ(v->build, 137);
    EXPECT_EQ(v->revision, 742);
    EXPECT_EQ(std::memcmp(v->targetCode, "s8\0\0", 4), 0);
    EXPECT_STREQ(v->fileName, "qorchs8-6.1.dll");
    EXPECT_STREQ(v->versionText, "6.1 build 137.20");
    EXPECT_STREQ(v->buildDate, "Jun 10 2009");
    // The record lives in the DLL's own image.
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(v), &owner));
    EXPECT_EQ(owner, qorch_);
}

TEST_F(Dlls, CharacterSearchThroughTheDll)
{
    auto findC = fnCast<FindC8Fn>(qorch("qorsFindC_8u"));
    auto findRevC = fnCast<FindC8Fn>(qorch("qorsFindRevC_8u"));
    auto findC16 = fnCast<FindC16Fn>(qorch("qorsFindC_16u"));
    auto findRevC16 = fnCast<FindC16Fn>(qorch("qorsFindRevC_16u"));
    ASSERT_NE(findC, nullptr);
    ASSERT_NE(findRevC, nullptr);
    ASSERT_NE(findC16, nullptr);
    ASSERT_NE(findRevC16, nullptr);

    const Qor8u text[] = {'a', 'b', 'c', 'a', 'b', 'c'};
    Qor32s pos = -2;
    EXPECT_EQ(findC(text, 6, 'c', &pos), qorStsOk);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(findRevC(text, 6, 'a', &pos), qorStsOk);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(findC(text, 6, 'z', &pos), qorStsOk);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(findC(nullptr, -1, 'a', &pos), qorStsNullPtr);
    EXPECT_EQ(findRevC(text, -1, 'a', &pos), qorStsLength);

    const Qor16u wide[] = {0x100, 0x41, 0x4100, 0x41};
    EXPECT_EQ(findC16(wide, 4, 0x41, &pos), qorStsOk);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(findRevC16(wide, 4, 0x4100, &pos), qorStsOk);
    EXPECT_EQ(pos, 2);

    // A unit passed by value takes a whole 32-bit slot of which only the low
    // 8 or 16 bits count: garbage above them changes nothing.
    const std::uint32_t args8[] = {word(text), 6, 0xFFFFFF00u | 'b', word(&pos)};
    pos = -2;
    RawResult r = rawCall(fnCast<FARPROC>(findC), args8, 4);
    EXPECT_EQ(r.espShift, 0);
    EXPECT_EQ(static_cast<QorStatus>(r.eax), qorStsOk);
    EXPECT_EQ(pos, 1);
    r = rawCall(fnCast<FARPROC>(findRevC), args8, 4);
    EXPECT_EQ(r.espShift, 0);
    EXPECT_EQ(pos, 4);
    const std::uint32_t args16[] = {word(wide), 4, 0xABCD0000u | 0x41, word(&pos)};
    r = rawCall(fnCast<FARPROC>(findRevC16), args16, 4);
    EXPECT_EQ(r.espShift, 0);
    EXPECT_EQ(static_cast<QorStatus>(r.eax), qorStsOk);
    EXPECT_EQ(pos, 3);
}

TEST_F(Dlls, SubstringAndSetSearchThroughTheDllWhenExported)
{
    const Qor8u text[] = {'a', 'b', 'c', 'a', 'b', 'c'};
    const Qor8u pattern[] = {'b', 'c'};
    const Qor8u set[] = {'x', 'c', 'b'};
    Qor32s pos = -2;
    int run = 0;
    if (listed("qorsFind_8u")) {
        auto fn = fnCast<Find8Fn>(qorch("qorsFind_8u"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(text, 6, pattern, 2, &pos), qorStsOk);
        EXPECT_EQ(pos, 1);
        ++run;
    }
    if (listed("qorsFindRev_8u")) {
        auto fn = fnCast<Find8Fn>(qorch("qorsFindRev_8u"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(text, 6, pattern, 2, &pos), qorStsOk);
        EXPECT_EQ(pos, 4);
        ++run;
    }
    if (listed("qorsFindCAny_8u")) {
        auto fn = fnCast<FindAny8Fn>(qorch("qorsFindCAny_8u"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(text, 6, set, 3, &pos), qorStsOk);
        EXPECT_EQ(pos, 1);
        ++run;
    }
    if (listed("qorsFindRevCAny_8u")) {
        auto fn = fnCast<FindAny8Fn>(qorch("qorsFindRevCAny_8u"));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(text, 6, set, 3, &pos), qorStsOk);
        EXPECT_EQ(pos, 5);
        ++run;
    }
    RecordProperty("functions_called", run);
}

// ---- version resources ----------------------------------------------------

struct VersionInfo {
    std::vector<char> data;
    const VS_FIXEDFILEINFO* fixed = nullptr;
    std::string table; // "040904b0": language and code page of the strings

    std::string text(const char* field) const
    {
        const std::string key = "\\StringFileInfo\\" + table + "\\" + field;
        char* value = nullptr;
        UINT len = 0;
        if (!VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &len) || value == nullptr) {
            return "<missing " + key + ">";
        }
        return std::string(value, std::strlen(value));
    }
};

std::string modulePath(HMODULE m)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m, path, MAX_PATH);
    return std::string(path, n);
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

::testing::AssertionResult readVersion(HMODULE m, VersionInfo& info)
{
    const std::string path = modulePath(m);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return ::testing::AssertionFailure() << path << " has no version resource";
    info.data.assign(size, 0);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data.data())) {
        return ::testing::AssertionFailure() << "GetFileVersionInfo failed on " << path;
    }
    UINT len = 0;
    void* p = nullptr;
    if (!VerQueryValueA(info.data.data(), "\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO)) {
        return ::testing::AssertionFailure() << path << " has no fixed version information";
    }
    info.fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    struct Translation {
        WORD language;
        WORD codePage;
    };
    if (!VerQueryValueA(info.data.data(), "\\VarFileInfo\\Translation", &p, &len) || len < sizeof(Translation)) {
        return ::testing::AssertionFailure() << path << " has no translation table";
    }
    const Translation* t = static_cast<const Translation*>(p);
    char table[16];
    std::snprintf(table, sizeof table, "%04x%04x", t->language, t->codePage);
    info.table = table;
    return ::testing::AssertionSuccess();
}

void expectResource(HMODULE m, const char* fileName, const QorLibraryVersion& v)
{
    VersionInfo info;
    ASSERT_TRUE(readVersion(m, info));
    const VS_FIXEDFILEINFO& f = *info.fixed;
    EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(f.dwFileVersionMS), static_cast<WORD>(v.major));
    EXPECT_EQ(LOWORD(f.dwFileVersionMS), static_cast<WORD>(v.minor));
    EXPECT_EQ(HIWORD(f.dwFileVersionLS), static_cast<WORD>(v.build));
    EXPECT_EQ(LOWORD(f.dwFileVersionLS), static_cast<WORD>(v.revision));
    EXPECT_EQ(f.dwProductVersionMS, f.dwFileVersionMS);
    EXPECT_EQ(f.dwProductVersionLS, f.dwFileVersionLS);
    EXPECT_EQ(f.dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(info.text("ProductVersion"), v.versionText);
    EXPECT_EQ(info.text("FileVersion"), "6.1.137.742");
    EXPECT_EQ(info.text("OriginalFilename"), fileName);
    EXPECT_EQ(info.text("InternalName"), fileName);
    EXPECT_EQ(baseName(modulePath(m)), fileName);
}

TEST_F(Dlls, VersionResourcesAgreeWithTheVersionRecord)
{
    auto fn = fnCast<GetLibVersionFn>(qorch("qorchGetLibVersion"));
    ASSERT_NE(fn, nullptr);
    const QorLibraryVersion& v = *fn();
    expectResource(qorch_, v.fileName, v);
    expectResource(core_, "qorcore-6.1.dll", v);
    // The numbers themselves, in case the record and the resource drifted together.
    VersionInfo info;
    ASSERT_TRUE(readVersion(qorch_, info));
    EXPECT_EQ(info.fixed->dwFileVersionMS, (6u << 16) | 1u);
    EXPECT_EQ(info.fixed->dwFileVersionLS, (137u << 16) | 742u);
    EXPECT_EQ(info.text("ProductVersion"), "6.1 build 137.20");
    EXPECT_EQ(info.text("OriginalFilename"), "qorchs8-6.1.dll");
}

} // namespace
