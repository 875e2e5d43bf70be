/* What the window tests see of the Windows program under Wine, where no accessibility bus reaches: every
 * visible top-level window of the session with its controls, one line each, as JSON (UTF-8):
 *   {"window": 1, "class": "...", "text": "...", "pid": 123, "active": true, "rect": [x, y, width, height],
 *    "client": [x, y, width, height],
 *    "controls": [
 *     {"class": "Button", "text": "...", "enabled": true, "focused": false, "role": "radio",
 *      "checked": false},
 *     {"class": "ComboBox", "text": "...", "enabled": true, "focused": false, "items": ["1.8.9", ...],
 *      "selected": 0}, ...]}
 * Controls are listed in the order of their creation (the order the keyboard's Tab follows). The tests only
 * read this; they act through the keyboard. `window_probe --clipboard` prints the clipboard's text instead,
 * `window_probe --renders TEXT` which characters of TEXT the window's font draws (below). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void put_text(const wchar_t* text) {
  char utf8[8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
  if (n <= 0) utf8[0] = 0;
  putchar('"');
  for (const unsigned char* p = (const unsigned char*)utf8; *p; ++p) {
    if (*p == '"' || *p == '\\')
      printf("\\%c", *p);
    else if (*p < 0x20)
      printf("\\u%04x", *p);
    else
      putchar(*p);
  }
  putchar('"');
}

static void put_window_text(HWND window) {
  wchar_t text[4096];
  /* WM_GETTEXT reads another process's controls too (GetWindowText does not). */
  LRESULT n = SendMessageW(window, WM_GETTEXT, sizeof text / sizeof text[0], (LPARAM)text);
  if (n < 0) n = 0;
  text[n] = 0;
  put_text(text);
}

struct Listing {
  HWND focus;
  int count;
};

static void put_items(HWND control, UINT count_message, UINT length_message, UINT text_message,
                      UINT selected_message) {
  LRESULT count = SendMessageW(control, count_message, 0, 0);
  printf(", \"items\": [");
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[1024] = {0};
    LRESULT length = SendMessageW(control, length_message, (WPARAM)i, 0);
    if (length >= 0 && length < 1024) SendMessageW(control, text_message, (WPARAM)i, (LPARAM)text);
    if (i) printf(", ");
    put_text(text);
  }
  printf("], \"selected\": %d", (int)SendMessageW(control, selected_message, 0, 0));
}

static BOOL CALLBACK put_control(HWND control, LPARAM context) {
  struct Listing* listing = (struct Listing*)context;
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t kind[256];
  GetClassNameW(control, kind, 256);
  printf("%s{\"class\": ", listing->count++ ? ", " : "");
  put_text(kind);
  printf(", \"text\": ");
  put_window_text(control);
  printf(", \"enabled\": %s, \"focused\": %s", IsWindowEnabled(control) ? "true" : "false",
         control == listing->focus ? "true" : "false");
  if (lstrcmpiW(kind, L"Button") == 0) {
    LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    const char* role = "push";
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
      role = "radio";
    else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
      role = "check";
    printf(", \"role\": \"%s\", \"checked\": %s", role,
           SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "true" : "false");
  } else if (lstrcmpiW(kind, L"ComboBox") == 0) {
    put_items(control, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL);
  } else if (lstrcmpiW(kind, L"ListBox") == 0) {
    put_items(control, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL);
  }
  printf("}");
  return TRUE;
}

static BOOL CALLBACK put_window(HWND window, LPARAM unused) {
  (void)unused;
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t kind[256];
  GetClassNameW(window, kind, 256);
  DWORD pid = 0;
  DWORD thread = GetWindowThreadProcessId(window, &pid);
  GUITHREADINFO info;
  ZeroMemory(&info, sizeof info);
  info.cbSize = sizeof info;
  GetGUIThreadInfo(thread, &info);
  printf("{\"window\": %llu, \"class\": ", (unsigned long long)(UINT_PTR)window);
  put_text(kind);
  printf(", \"text\": ");
  put_window_text(window);
  RECT rect;
  GetWindowRect(window, &rect);
  /* The client area on the screen: without a window manager nobody draws the frame around it. */
  RECT client;
  GetClientRect(window, &client);
  MapWindowPoints(window, NULL, (POINT*)&client, 2);
  printf(
      ", \"pid\": %lu, \"active\": %s, \"rect\": [%ld, %ld, %ld, %ld], \"client\": [%ld, %ld, %ld, %ld]"
      ", \"controls\": [",
      pid, info.hwndActive == window ? "true" : "false", rect.left, rect.top, rect.right - rect.left,
      rect.bottom - rect.top, client.left, client.top, client.right - client.left,
      client.bottom - client.top);
  struct Listing listing = {info.hwndFocus, 0};
  EnumChildWindows(window, put_control, (LPARAM)&listing);
  printf("]}\n");
  return TRUE;
}

/* --clipboard: the text on the clipboard, as Windows programs see it (a JSON string; null when none). */
static int put_clipboard(void) {
  if (!OpenClipboard(NULL)) return 1;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* text = data ? (const wchar_t*)GlobalLock(data) : NULL;
  if (text) {
    put_text(text);
    GlobalUnlock(data);
  } else {
    printf("null");
  }
  printf("\n");
  CloseClipboard();
  return 0;
}

/* The pixels of `count` characters drawn in `font` on a white square. */
static void draw(HDC dc, const void* bits, HFONT font, const wchar_t* text, UINT count, unsigned char* out,
                 size_t size) {
  RECT all = {0, 0, 64, 64};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SelectObject(dc, font);
  ExtTextOutW(dc, 4, 4, 0, NULL, text, count, NULL);
  GdiFlush();
  memcpy(out, bits, size);
}

/* --renders TEXT: for each character of TEXT, whether the window's font draws it as a glyph of its
 * own or of a linked font (true) rather than as the box of a missing glyph (false), as a JSON list. The font
 * is the one wx gives every control: the message font of the non-client metrics. */
static int put_rendered(const wchar_t* text) {
  const int length = lstrlenW(text);
  NONCLIENTMETRICSW metrics;
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = CreateCompatibleDC(NULL);
  BITMAPINFO info;
  ZeroMemory(&info, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 64;
  info.bmiHeader.biHeight = -64;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = NULL;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (!font || !dc || !bitmap) return 1;
  SelectObject(dc, bitmap);
  static unsigned char missing[64 * 64 * 4], drawn[64 * 64 * 4];
  /* A noncharacter: no font has a glyph for it, so it shows what a missing glyph looks like. */
  const wchar_t nothing = 0xFFFF;
  draw(dc, bits, font, &nothing, 1, missing, sizeof missing);
  printf("[");
  for (int i = 0; i < length; ++i) {
    draw(dc, bits, font, &text[i], 1, drawn, sizeof drawn);
    printf("%s%s", i ? ", " : "", memcmp(missing, drawn, sizeof drawn) != 0 ? "true" : "false");
  }
  printf("]\n");
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteObject(font);
  return 0;
}

/* wmain (built with -municode): the arguments in UTF-16, not in the ANSI code page, which has no CJK. */
int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && lstrcmpW(argv[1], L"--clipboard") == 0) return put_clipboard();
  if (argc > 2 && lstrcmpW(argv[1], L"--renders") == 0) return put_rendered(argv[2]);
  EnumWindows(put_window, 0);
  return 0;
}
