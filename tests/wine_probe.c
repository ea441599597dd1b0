/* What the Windows program leaves where other Windows programs look, as they would read it.
 * Built for Windows by the Windows tests (windows_build.h) and run under Wine beside the program:
 *   wine_probe clipboard        every clipboard format, the marks' values and the text
 *   wine_probe resources EXE    the version strings, the icon sizes Explorer shows and the
 *                               application manifest
 *   wine_probe process NAME     the access list of the running process NAME, what another
 *                               process of the same user may open it for, and its modules
 *   wine_probe windows          each visible top-level window's title, then its controls'
 *                               texts, as a screen reader would read them
 *   wine_probe copy TEXT        puts TEXT on the clipboard, as any other program's copy
 * One "key value" line per finding, UTF-8 on standard output. */
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <stdio.h>
#include <string.h>
#include <tlhelp32.h>
#include <wchar.h>

static void put(const char* key, const wchar_t* value)
{
    char utf8[8192];
    int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL);
    if (size <= 0) {
        strcpy(utf8, "?");
    }
    printf("%s %s\n", key, utf8);
}

static int clipboard(void)
{
    /* The program may still hold the clipboard open for a moment. */
    int opened = 0;
    for (int i = 0; i < 50 && !(opened = OpenClipboard(NULL)); ++i) {
        Sleep(100);
    }
    if (!opened) {
        printf("error OpenClipboard %lu\n", GetLastError());
        return 1;
    }
    for (UINT format = EnumClipboardFormats(0); format != 0;
         format = EnumClipboardFormats(format)) {
        wchar_t name[256];
        if (GetClipboardFormatNameW(format, name, 256) <= 0) {
            swprintf(name, 256, L"#%u", format);
        }
        HANDLE data = GetClipboardData(format);
        if (format == CF_UNICODETEXT) {
            const wchar_t* text = data ? (const wchar_t*)GlobalLock(data) : NULL;
            put("text", text ? text : L"");
            if (text) {
                GlobalUnlock(data);
            }
        } else if (wcscmp(name, L"CanIncludeInClipboardHistory") == 0 ||
                   wcscmp(name, L"CanUploadToCloudClipboard") == 0 ||
                   wcscmp(name, L"Clipboard Viewer Ignore") == 0 ||
                   wcscmp(name, L"ExcludeClipboardContentFromMonitorProcessing") == 0) {
            /* The mark's bytes in hex: a DWORD 0 is 00000000. */
            wchar_t line[300];
            int used = swprintf(line, 300, L"%ls ", name);
            const BYTE* bytes = data ? (const BYTE*)GlobalLock(data) : NULL;
            SIZE_T size = data ? GlobalSize(data) : 0;
            for (SIZE_T i = 0; bytes && i < size && i < 16; ++i) {
                used += swprintf(line + used, 300 - used, L"%02x", bytes[i]);
            }
            if (bytes) {
                GlobalUnlock(data);
            }
            put("mark", line);
        } else {
            put("format", name);
        }
    }
    CloseClipboard();
    return 0;
}

static int resources(const wchar_t* path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    static BYTE block[65536];
    if (size == 0 || size > sizeof block || !GetFileVersionInfoW(path, 0, size, block)) {
        printf("error GetFileVersionInfo %lu\n", GetLastError());
        return 1;
    }
    struct
    {
        WORD language;
        WORD code_page;
    }* translation = NULL;
    UINT length = 0;
    if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", (void**)&translation, &length) &&
        length >= sizeof *translation) {
        wchar_t line[64];
        swprintf(line, 64, L"%04x%04x", translation->language, translation->code_page);
        put("translation", line);
        static const wchar_t* const keys[] = {L"ProductName",    L"FileDescription",
                                              L"ProductVersion", L"FileVersion",
                                              L"CompanyName",    L"LegalCopyright"};
        for (size_t i = 0; i < sizeof keys / sizeof *keys; ++i) {
            wchar_t query[128];
            swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                     translation->code_page, keys[i]);
            wchar_t* value = NULL;
            if (VerQueryValueW(block, query, (void**)&value, &length) && value) {
                char key[64];
                WideCharToMultiByte(CP_UTF8, 0, keys[i], -1, key, sizeof key, NULL, NULL);
                put(key, value);
            }
        }
    }

    /* The icon group as Explorer and Qt's window class read it (IDI_ICON1): one line per
     * image, width x height x bits. */
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module ? FindResourceW(module, L"IDI_ICON1", (LPCWSTR)RT_GROUP_ICON) : NULL;
    const BYTE* group = found ? (const BYTE*)LockResource(LoadResource(module, found)) : NULL;
    if (group) {
        WORD count = *(const WORD*)(group + 4);
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = group + 6 + 14 * i;
            wchar_t line[64];
            swprintf(line, 64, L"%ux%ux%u", entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256,
                     *(const WORD*)(entry + 6));
            put("icon", line);
        }
    }
    wchar_t count[16];
    swprintf(count, 16, L"%u", ExtractIconExW(path, -1, NULL, NULL, 0));
    put("icons", count);

    /* The application manifest (RT_MANIFEST 1), on one line. */
    HRSRC manifest = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : NULL;
    const char* text = manifest ? (const char*)LockResource(LoadResource(module, manifest)) : NULL;
    if (text) {
        static char line[8192];
        DWORD size = SizeofResource(module, manifest);
        DWORD used = 0;
        for (DWORD i = 0; i < size && used + 1 < sizeof line; ++i) {
            line[used++] = text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        }
        line[used] = 0;
        printf("manifest %s\n", line);
    }
    return 0;
}

static int process(const wchar_t* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {.dwSize = sizeof entry};
    DWORD id = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !id;
         more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, name) == 0) {
            id = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    if (!id) {
        printf("error no process\n");
        return 1;
    }
    static const struct
    {
        const char* name;
        DWORD access;
    } rights[] = {{"vm_read", PROCESS_VM_READ},
                  {"vm_write", PROCESS_VM_WRITE | PROCESS_VM_OPERATION},
                  {"all_access", PROCESS_ALL_ACCESS},
                  {"query_limited", PROCESS_QUERY_LIMITED_INFORMATION},
                  {"terminate", PROCESS_TERMINATE}};
    for (size_t i = 0; i < sizeof rights / sizeof *rights; ++i) {
        HANDLE handle = OpenProcess(rights[i].access, FALSE, id);
        printf("open %s %s\n", rights[i].name, handle ? "granted" : "denied");
        if (handle) {
            CloseHandle(handle);
        }
    }
    PSECURITY_DESCRIPTOR descriptor = NULL;
    PACL dacl = NULL;
    HANDLE handle = OpenProcess(READ_CONTROL, FALSE, id);
    if (handle && GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL,
                                  &dacl, NULL, &descriptor) == ERROR_SUCCESS) {
        wchar_t* text = NULL;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, NULL)) {
            put("dacl", text);
            LocalFree(text);
        }
        LocalFree(descriptor);
    } else {
        printf("dacl unreadable %lu\n", GetLastError());
    }
    if (handle) {
        CloseHandle(handle);
    }
    /* The libraries it has loaded, Qt's plugins among them. */
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
    MODULEENTRY32W module = {.dwSize = sizeof module};
    for (BOOL more = Module32FirstW(modules, &module); more;
         more = Module32NextW(modules, &module)) {
        put("module", module.szModule);
    }
    CloseHandle(modules);
    return 0;
}

/* WM_GETTEXT, which, unlike GetWindowText, reads the controls of another process. */
static BOOL CALLBACK control_text(HWND control, LPARAM unused)
{
    (void)unused;
    wchar_t text[4096];
    DWORD_PTR length = 0;
    if (IsWindowVisible(control) &&
        SendMessageTimeoutW(control, WM_GETTEXT, sizeof text / sizeof *text, (LPARAM)text,
                            SMTO_ABORTIFHUNG, 2000, &length) &&
        length > 0) {
        for (wchar_t* c = text; *c; ++c) {
            if (*c == L'\r' || *c == L'\n') {
                *c = L' ';
            }
        }
        put("text", text);
    }
    return TRUE;
}

static BOOL CALLBACK top_window(HWND window, LPARAM unused)
{
    (void)unused;
    wchar_t title[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, title, 512) > 0) {
        put("window", title);
        EnumChildWindows(window, control_text, 0);
    }
    return TRUE;
}

static int copy(const wchar_t* text)
{
    const size_t size = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory || !OpenClipboard(NULL)) {
        return 1;
    }
    memcpy(GlobalLock(memory), text, size);
    GlobalUnlock(memory);
    EmptyClipboard();
    const int placed = SetClipboardData(CF_UNICODETEXT, memory) != NULL;
    CloseClipboard();
    return placed ? 0 : 1;
}

/* Posts messages to the clipboard keeper's window without pause for SECONDS, and says when
   the clipboard no longer held text, in ms from the start. */
static int flood(const wchar_t* seconds_text)
{
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG until = start + 1000ULL * wcstoul(seconds_text, NULL, 10);
    HWND keeper = NULL;
    unsigned long posted = 0;
    long long emptied = -1;
    while (GetTickCount64() < until) {
        if (!keeper) {
            keeper = FindWindowW(L"TovrelinClipboardKeeper", NULL);
        }
        for (int i = 0; keeper && i < 1000; ++i) {
            posted += PostMessageW(keeper, WM_USER + 1, 0, 0) ? 1 : 0;
        }
        if (emptied < 0 && !IsClipboardFormatAvailable(CF_UNICODETEXT)) {
            emptied = (long long)(GetTickCount64() - start);
        }
    }
    printf("posted %lu\nemptied %lld\n", posted, emptied);
    return keeper ? 0 : 1;
}

int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY); /* "\n", as the test reads lines */
    int status = 2;
    if (argc == 2 && wcscmp(argv[1], L"clipboard") == 0) {
        status = clipboard();
    } else if (argc == 3 && wcscmp(argv[1], L"resources") == 0) {
        status = resources(argv[2]);
    } else if (argc == 3 && wcscmp(argv[1], L"process") == 0) {
        status = process(argv[2]);
    } else if (argc == 2 && wcscmp(argv[1], L"windows") == 0) {
        status = EnumWindows(top_window, 0) ? 0 : 1;
    } else if (argc == 3 && wcscmp(argv[1], L"copy") == 0) {
        status = copy(argv[2]);
    } else if (argc == 3 && wcscmp(argv[1], L"flood") == 0) {
        status = flood(argv[2]);
    } else {
        fputs("usage: wine_probe clipboard | resources EXE | process NAME | windows | copy TEXT | "
              "flood SECONDS\n",
              stderr);
    }
    fflush(stdout);
    return status;
}
