/* Walks an installer's (or uninstaller's) pages as a user clicks through them,
 * under wine, and reports what each page shows; test_windows_installer.py
 * builds it with MinGW-w64 and reads its report.
 *
 *   installer_pages.exe SHOT_DIR PROGRAM [ARGUMENTS]
 *
 * Starts PROGRAM, then for every page of the window whose title names
 * "Velmarino": waits until the page is ready (its Next button enabled), saves
 * a picture of the window (SHOT_DIR\page-N.bmp) and prints one line per
 * control that shows text, with the room its text needs, laid out by the
 * control's own font and width, against the room the control has; then
 * unticks every check box (no browser is opened) and presses Next, until the
 * window closes. An uninstaller starts a copy of itself and ends; the window
 * is found by its title, not by the process.
 *
 * Report lines (tab separated; text with \n for line breaks):
 *   PAGE  number  window title
 *   TEXT  page  class  id  needed_height  height  needed_width  width
 *         overlapped_by_id (0: none)  ink_in_last_line (0/1)
 *         ink_in_the_line_below (0/1)  text
 *   PICTURE  page  id  left  top  width  height   (a picture on the page, in
 *                                                 the saved picture's pixels)
 *   DONE  pages
 */
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define MAX_CONTROLS 64

static HWND found_window;

static BOOL CALLBACK find_installer_window(HWND window, LPARAM unused)
{
    (void) unused;
    wchar_t title[256], class_name[64];
    if (!IsWindowVisible(window))
        return TRUE;
    GetClassNameW(window, class_name, 64);
    GetWindowTextW(window, title, 256);
    if (wcscmp(class_name, L"#32770") == 0 && wcsstr(title, L"Velmarino") != NULL) {
        found_window = window;
        return FALSE;
    }
    return TRUE;
}

static HWND installer_window(void)
{
    found_window = NULL;
    EnumWindows(find_installer_window, 0);
    return found_window;
}

/* The page NSIS shows: the inner dialog, a child of the main window. */
static HWND inner_page(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[64];
        GetClassNameW(child, class_name, 64);
        if (wcscmp(class_name, L"#32770") == 0 && IsWindowVisible(child))
            return child;
    }
    return NULL;
}

static void print_escaped(const wchar_t* text)
{
    for (; *text != 0; ++text) {
        if (*text == L'\r')
            continue;
        if (*text == L'\n')
            fputws(L"\\n", stdout);
        else if (*text == L'\t')
            fputws(L"\\t", stdout);
        else
            fputwc(*text, stdout);
    }
}

typedef struct {
    HWND window;
    HWND parent;
    RECT rect; /* in the main window's client coordinates */
    int id;
} Control;

static int collect_controls(HWND parent, HWND top, Control* controls, int count)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != NULL && count < MAX_CONTROLS;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        wchar_t class_name[64];
        GetClassNameW(child, class_name, 64);
        if (wcscmp(class_name, L"#32770") == 0) {
            count = collect_controls(child, top, controls, count);
            continue;
        }
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(NULL, top, (POINT*) &r, 2);
        controls[count].window = child;
        controls[count].parent = parent;
        controls[count].rect = r;
        controls[count].id = GetDlgCtrlID(child);
        ++count;
    }
    return count;
}

/* A picture of the main window as the screen shows it (32-bit pixels, top
 * row first), saved as a BMP file as well. */
static DWORD* capture(HWND window, const wchar_t* file, int* width, int* height)
{
    RECT r;
    GetClientRect(window, &r);
    MapWindowPoints(window, NULL, (POINT*) &r, 2);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = *width;
    info.bmiHeader.biHeight = -*height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    size_t size = (size_t) *width * *height * 4;
    DWORD* pixels = malloc(size);
    memcpy(pixels, bits, size);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);

    FILE* out = _wfopen(file, L"wb");
    if (out != NULL) {
        BITMAPFILEHEADER header = {0};
        header.bfType = 0x4d42;
        header.bfOffBits = sizeof(header) + sizeof(info.bmiHeader);
        header.bfSize = header.bfOffBits + (DWORD) size;
        fwrite(&header, sizeof(header), 1, out);
        fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, out);
        fwrite(pixels, size, 1, out);
        fclose(out);
    }
    return pixels;
}

/* Whether anything other than the background colour is drawn in a band of
 * the picture (the background: the band's top-right pixel's colour, as the
 * text starts at the left). */
static int ink_in(const DWORD* pixels, int width, int height, RECT band)
{
    if (band.left < 0 || band.top < 0 || band.right > width || band.bottom > height || band.right <= band.left
        || band.bottom <= band.top)
        return 0;
    DWORD background = pixels[band.top * width + band.right - 1] & 0xffffff;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if ((pixels[y * width + x] & 0xffffff) != background)
                return 1;
    return 0;
}

/* The font NSIS's Modern UI gives a control: the dialog font (the English
 * "MS Shell Dlg", 8 points), bold for the header's title, 12 points bold for
 * the Welcome and Finish pages' titles. (A control's font cannot be asked for
 * across processes under wine: each process has GDI handles of its own.) */
static HFONT page_font(int id, int in_page, HDC dc)
{
    int points = 8, weight = FW_NORMAL;
    if (id == 1037)
        weight = FW_BOLD;
    if (id == 1201 && in_page) {
        points = 12;
        weight = FW_BOLD;
    }
    return CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg");
}

static void report_page(HWND window, int page, const wchar_t* shot_dir)
{
    /* Let the page paint itself completely before the picture. */
    RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(700);

    wchar_t title[256];
    GetWindowTextW(window, title, 256);
    wprintf(L"PAGE\t%d\t", page);
    print_escaped(title);
    wprintf(L"\n");

    wchar_t file[MAX_PATH];
    swprintf(file, MAX_PATH, L"%ls\\page-%d.bmp", shot_dir, page);
    int width = 0, height = 0;
    DWORD* pixels = capture(window, file, &width, &height);

    Control controls[MAX_CONTROLS];
    int count = collect_controls(window, window, controls, 0);
    for (int i = 0; i < count; ++i) {
        HWND control = controls[i].window;
        wchar_t class_name[64];
        GetClassNameW(control, class_name, 64);
        int is_static = wcscmp(class_name, L"Static") == 0;
        int is_button = wcscmp(class_name, L"Button") == 0;
        if (!is_static && !is_button)
            continue; /* edit boxes and lists scroll */
        LONG style = GetWindowLongW(control, GWL_STYLE);
        if (is_static && (style & SS_TYPEMASK) == SS_BITMAP && controls[i].parent != window) {
            RECT r = controls[i].rect;
            wprintf(L"PICTURE\t%d\t%d\t%d\t%d\t%d\t%d\n", page, controls[i].id, (int) r.left, (int) r.top,
                    (int) (r.right - r.left), (int) (r.bottom - r.top));
            continue;
        }
        if (is_static && ((style & SS_TYPEMASK) == SS_BITMAP || (style & SS_TYPEMASK) == SS_ICON
                          || (style & SS_TYPEMASK) == SS_ETCHEDHORZ))
            continue;
        int length = GetWindowTextLengthW(control);
        if (length == 0)
            continue;
        wchar_t* text = calloc((size_t) length + 1, sizeof(wchar_t));
        GetWindowTextW(control, text, length + 1);

        RECT client;
        GetClientRect(control, &client);
        int room_width = client.right;
        int button_type = style & BS_TYPEMASK;
        int check_box = is_button && (button_type == BS_CHECKBOX || button_type == BS_AUTOCHECKBOX
                                      || button_type == BS_RADIOBUTTON || button_type == BS_AUTORADIOBUTTON
                                      || button_type == BS_3STATE || button_type == BS_AUTO3STATE);
        int group_box = is_button && button_type == BS_GROUPBOX;
        if (check_box)
            room_width -= GetSystemMetrics(SM_CXMENUCHECK) + 4; /* the box and the gap beside it */

        HDC dc = GetDC(control);
        HFONT font = page_font(controls[i].id, controls[i].parent != window, dc);
        HGDIOBJ old = SelectObject(dc, font);
        RECT needed = {0, 0, room_width, 0};
        UINT format = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS;
        int wraps = is_static || (is_button && (style & BS_MULTILINE));
        if (wraps)
            format |= DT_WORDBREAK;
        else
            format |= DT_SINGLELINE;
        DrawTextW(dc, text, -1, &needed, format);
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(control, dc);
        int needed_height = needed.bottom;
        int room_height = group_box ? metrics.tmHeight : client.bottom;

        /* Another control of the page lying over the room the page's text
         * needs (the frame's own controls overlap one another by design). */
        RECT text_rect = controls[i].rect;
        text_rect.bottom = text_rect.top + needed_height;
        int overlapped_by = 0;
        for (int j = 0; j < count && is_static && controls[i].parent != window; ++j) {
            RECT overlap;
            if (j != i && controls[j].parent == controls[i].parent
                && IntersectRect(&overlap, &text_rect, &controls[j].rect)) {
                overlapped_by = controls[j].id == 0 ? -1 : controls[j].id;
                break;
            }
        }

        /* The last line the text needs, as the screen shows it, and the line
         * below it (when the control has room for one), which must be empty:
         * so the font the text was measured with is the one it is drawn with. */
        int ink = 0, ink_below = 0;
        if (is_static && !group_box) {
            RECT band = controls[i].rect;
            band.top = band.top + needed_height - metrics.tmHeight;
            band.bottom = band.top + metrics.tmHeight;
            ink = ink_in(pixels, width, height, band);
            band.top = band.bottom;
            band.bottom = band.top + metrics.tmHeight;
            if (band.bottom <= controls[i].rect.bottom)
                ink_below = ink_in(pixels, width, height, band);
        }

        wprintf(L"TEXT\t%d\t%ls\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t", page, class_name, controls[i].id, needed_height,
                room_height, needed.right, room_width, overlapped_by, ink, ink_below);
        print_escaped(text);
        wprintf(L"\n");
        free(text);
    }
    free(pixels);
    fflush(stdout);
}

static void untick_check_boxes(HWND parent)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[64];
        GetClassNameW(child, class_name, 64);
        if (wcscmp(class_name, L"#32770") == 0)
            untick_check_boxes(child);
        else if (wcscmp(class_name, L"Button") == 0 && SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED
                 && ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX))
            SendMessageW(child, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fwprintf(stderr, L"usage: installer_pages.exe SHOT_DIR PROGRAM [ARGUMENTS]\n");
        return 2;
    }
    wchar_t command[4096];
    swprintf(command, 4096, L"\"%ls\"", argv[2]);
    for (int i = 3; i < argc; ++i) {
        wcscat(command, L" ");
        wcscat(command, argv[i]);
    }
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fwprintf(stderr, L"installer_pages: cannot start %ls (%lu)\n", argv[2], GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);

    int page = 0;
    HWND shown_page = NULL;
    DWORD waited = 0, gone = 0;
    const DWORD step = 100, limit = 180000, closed = 5000;
    for (;;) {
        Sleep(step);
        waited += step;
        HWND window = installer_window();
        if (window == NULL) {
            /* The last page was left and the window has closed: the program
             * started has ended (an uninstaller's copy of itself goes on
             * alone), and no window has come back for a while. */
            gone += step;
            if (page > 0 && gone >= closed && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
                break;
            if (waited > limit) {
                fwprintf(stderr, L"installer_pages: no installer window (after page %d)\n", page);
                return 1;
            }
            continue;
        }
        gone = 0;
        HWND inner = inner_page(window);
        HWND next = GetDlgItem(window, IDOK);
        if (inner == NULL || inner == shown_page || next == NULL || !IsWindowEnabled(next)) {
            if (waited > limit) {
                fwprintf(stderr, L"installer_pages: page %d did not become ready\n", page + 1);
                return 1;
            }
            continue;
        }
        ++page;
        report_page(window, page, argv[1]);
        untick_check_boxes(window);
        shown_page = inner;
        waited = 0;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM) next);
    }
    CloseHandle(process.hProcess);
    wprintf(L"DONE\t%d\n", page);
    return 0;
}
