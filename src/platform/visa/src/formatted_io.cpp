/*
 * Formats and scans whole messages in the manner of printf and scanf, with numbers written and
 * read using '.' whatever the process locale. formatWrite walks the format, rebuilds each
 * conversion as a spec string of flags, width and precision, reads the matching argument widened
 * to long long, unsigned long long or double, and hands it to snprintf or, for decimal reals, to
 * appendReal. scanRead moves an Input cursor along the message, matching whitespace and literal
 * characters and converting fields with from_chars or the shared real parser. It stores each
 * result through the next pointer argument, narrowed to the destination's type. Both take
 * arguments from the same va_list pointer in format order, so a conversion that fails returns at
 * once and leaves the later arguments unread.
 */
#include "formatted_io.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "sys/numtext.h"

namespace visa::fmt {

namespace {

// Length modifiers as written in a format; L changes only real conversions, and z and t are
// treated alike everywhere.
enum class Len { none, hh, h, l, ll, L, z, j, t };

// Parses a length modifier at p; advances p.
Len lengthModifier(const char*& p) {
  // When no modifier is present p stays put and none is returned; the p[1] lookahead for "hh" and
  // "ll" is in bounds because p[0] is a letter, not the terminator.
  switch (*p) {
    case 'h':
      if (p[1] == 'h') { p += 2; return Len::hh; }
      ++p; return Len::h;
    case 'l':
      if (p[1] == 'l') { p += 2; return Len::ll; }
      ++p; return Len::l;
    case 'L': ++p; return Len::L;
    case 'z': ++p; return Len::z;
    case 'j': ++p; return Len::j;
    case 't': ++p; return Len::t;
    default: return Len::none;
  }
}

// The "C" locale, so that numbers always use '.' (a GUI toolkit may have switched
// the process to the user's locale).
locale_t cLocale() {
  // Created once, on first use; if newlocale fails this stays null and CLocaleScope then changes
  // nothing.
  static locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the C locale for its own lifetime and restores the previous
// locale when it goes out of scope; uselocale affects only that thread.
class CLocaleScope {
 public:
  CLocaleScope() : old_(cLocale() ? ::uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (old_) ::uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

template <typename T>
void appendFormatted(std::string& out, const std::string& spec, T value) {
  // The first call, with a null buffer, only measures; n <= 0 (empty output or an encoding error)
  // appends nothing. The second call writes n characters plus a terminator into n + 1 bytes.
  const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
  if (n <= 0) return;
  std::vector<char> buf(static_cast<std::size_t>(n) + 1);
  std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
  out.append(buf.data(), static_cast<std::size_t>(n));
}

// A floating-point conversion: spec is "%" with flags, width and precision as
// gathered from the format (a width or precision from '*' may be negative).
// Decimal forms come from the shared locale-free formatter and are padded here as
// printf pads them; the alternate form ('#') and the hexadecimal forms, which it
// does not offer, go to snprintf in the C locale.
void appendReal(std::string& out, const std::string& spec, char conv, double v) {
  std::string_view s(spec);
  // Drops the leading '%' so that only flags, width and precision remain to be parsed.
  s.remove_prefix(1);
  bool left = false, plus = false, space = false, zero = false;
  // Any '#' sends the whole conversion to snprintf, since the shared formatter has no alternate
  // form.
  for (; !s.empty() && std::strchr("-+ #0", s.front()); s.remove_prefix(1)) {
    switch (s.front()) {
      case '-': left = true; break;
      case '+': plus = true; break;
      case ' ': space = true; break;
      case '0': zero = true; break;
      default: {  // '#'
        CLocaleScope locale;
        appendFormatted(out, spec + conv, v);
        return;
      }
    }
  }
  // Reads an optional '-' and then digits, capping the value at 1 << 20 (1048576) so that a huge
  // width cannot overflow int; returns whether the '-' was present.
  auto number = [&s](int& n) {
    bool neg = false;
    if (!s.empty() && s.front() == '-') {
      neg = true;
      s.remove_prefix(1);
    }
    n = 0;
    for (; !s.empty() && std::isdigit(static_cast<unsigned char>(s.front())); s.remove_prefix(1))
      n = std::min(n * 10 + (s.front() - '0'), 1 << 20);
    return neg;
  };
  int width = 0, prec = -1;
  if (number(width)) left = true;  // a negative width from '*' is the '-' flag
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    if (number(prec)) prec = -1;  // a negative precision from '*' is none
  }
  if (conv == 'a' || conv == 'A') {
    CLocaleScope locale;
    appendFormatted(out, spec + conv, v);
    return;
  }
  std::string text;
  switch (conv) {
    case 'f': case 'F': tq::appendFixed(text, v, prec); break;
    case 'e': case 'E': tq::appendExp(text, v, prec); break;
    default: tq::appendGeneral(text, v, prec); break;
  }
  // The formatter writes lower case, so an upper-case conversion converts all of its text: "1e+10"
  // becomes "1E+10" and "inf" becomes "INF".
  if (std::isupper(static_cast<unsigned char>(conv)))
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // '+' wins over ' ' as in printf; a negative number keeps only its '-'.
  if (text.front() != '-' && (plus || space)) text.insert(text.begin(), plus ? '+' : ' ');
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() < w) {
    const std::size_t pad = w - text.size();
    if (left) {
      text.append(pad, ' ');
    } else if (zero && std::isfinite(v)) {
      // Zeros go after any sign: width 8 with "-1.5" gives "-00001.5".
      const std::size_t sign = (text.front() == '-' || text.front() == '+' || text.front() == ' ') ? 1 : 0;
      text.insert(sign, pad, '0');
    } else {
      text.insert(0, pad, ' ');
    }
  }
  out += text;
}

}  // namespace

ViStatus formatWrite(const char* fmt, va_list* ap, std::string& out) {
  if (!fmt) return VI_ERROR_INV_FMT;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    ++p;
    // "%%" writes one '%' and takes no argument.
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    std::string spec = "%";
    while (*p && std::strchr("-+ #0", *p)) spec.push_back(*p++);
    // A '*' is replaced by the decimal value of its int argument, so the later snprintf call sees
    // a complete spec and needs no extra arguments.
    if (*p == '*') {
      spec += std::to_string(va_arg(*ap, int));
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) spec.push_back(*p++);
    }
    if (*p == '.') {
      spec.push_back(*p++);
      if (*p == '*') {
        spec += std::to_string(va_arg(*ap, int));
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) spec.push_back(*p++);
      }
    }
    // The modifier is not copied into spec; each case appends its own ("lld", "ll" plus the
    // conversion, or 'L') to match the widened value it passes.
    const Len len = lengthModifier(p);
    const char conv = *p;
    // A format that ends right after '%', its flags or its width is malformed.
    if (!conv) return VI_ERROR_INV_FMT;
    ++p;
    switch (conv) {
      case 'd':
      case 'i': {
        long long v = 0;
        switch (len) {
          case Len::l: v = va_arg(*ap, long); break;
          case Len::ll:
          case Len::j: v = va_arg(*ap, long long); break;
          case Len::z:
          case Len::t: v = static_cast<long long>(va_arg(*ap, std::ptrdiff_t)); break;
          // Char and short arguments arrive promoted to int and are cut back here: 300 with %hhd
          // becomes 44.
          case Len::hh: v = static_cast<signed char>(va_arg(*ap, int)); break;
          case Len::h: v = static_cast<short>(va_arg(*ap, int)); break;
          default: v = va_arg(*ap, int); break;
        }
        // Every signed value is printed as long long, whatever length it was read with.
        appendFormatted(out, spec + "lld", v);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v = 0;
        switch (len) {
          case Len::l: v = va_arg(*ap, unsigned long); break;
          case Len::ll:
          case Len::j: v = va_arg(*ap, unsigned long long); break;
          case Len::z:
          case Len::t: v = va_arg(*ap, std::size_t); break;
          case Len::hh: v = static_cast<unsigned char>(va_arg(*ap, unsigned)); break;
          case Len::h: v = static_cast<unsigned short>(va_arg(*ap, unsigned)); break;
          default: v = va_arg(*ap, unsigned); break;
        }
        // For example, "%#x" with 255 becomes "%#llx" and writes "0xff".
        appendFormatted(out, spec + "ll" + conv, v);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // A long double cannot go to appendReal, which takes a double, so it is printed by
        // snprintf in the C locale.
        if (len == Len::L) {
          CLocaleScope locale;
          appendFormatted(out, spec + 'L' + conv, va_arg(*ap, long double));
        } else {
          appendReal(out, spec, conv, va_arg(*ap, double));
        }
        break;
      case 'c':
        appendFormatted(out, spec + 'c', va_arg(*ap, int));
        break;
      case 's': {
        const char* s = va_arg(*ap, const char*);
        // A null string pointer prints as an empty string; width and flags still apply to it.
        appendFormatted(out, spec + 's', s ? s : "");
        break;
      }
      // %n and %p are refused as invalid; any other unknown conversion is reported as unsupported.
      case 'n':
      case 'p':
        return VI_ERROR_INV_FMT;
      default:
        return VI_ERROR_NSUP_FMT;
    }
  }
  return VI_SUCCESS;
}

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Cursor over the received message. peek needs !atEnd(), and advance does no bounds check, so
// callers move only by counts measured within rest().
class Input {
 public:
  explicit Input(std::string_view s) : s_(s) {}
  bool atEnd() const { return pos_ >= s_.size(); }
  char peek() const { return s_[pos_]; }
  void skipSpace() {
    while (!atEnd() && isSpace(s_[pos_])) ++pos_;
  }
  std::string_view rest() const { return s_.substr(pos_); }
  void advance(std::size_t n) { pos_ += n; }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Stores value through the next pointer argument; false for a null pointer.
template <typename T>
bool storeThrough(va_list* ap, T value) {
  T* p = va_arg(*ap, T*);
  if (!p) return false;
  *p = value;
  return true;
}

// Stores v through the pointer of the given length modifier; false when the
// caller passed a null pointer.
bool storeSigned(va_list* ap, Len len, long long v) {
  // Saturates v to the target's range: 300 stored through %hhd becomes 127, and -40000 through %hd
  // becomes -32768. The l, ll, z and t cases are cast without clamping.
  auto clamp = [v](auto lo, auto hi) {
    return v < static_cast<long long>(lo) ? lo : v > static_cast<long long>(hi) ? hi
                                                                               : static_cast<decltype(lo)>(v);
  };
  switch (len) {
    case Len::hh: return storeThrough<signed char>(ap, clamp(std::numeric_limits<signed char>::min(), std::numeric_limits<signed char>::max()));
    case Len::h: return storeThrough<short>(ap, clamp(std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
    case Len::l: return storeThrough<long>(ap, static_cast<long>(v));
    case Len::ll:
    case Len::j: return storeThrough<long long>(ap, v);
    case Len::z:
    case Len::t: return storeThrough<std::ptrdiff_t>(ap, static_cast<std::ptrdiff_t>(v));
    default: return storeThrough<int>(ap, clamp(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
}

// An integer of the given base (0: C rules for %i) in at most width characters.
bool scanInteger(Input& in, std::size_t width, int base, long long& value) {
  in.skipSpace();
  std::string_view s = in.rest().substr(0, width);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Base 0 follows C: "0x1F" is read in base 16, while "017" keeps its leading 0 and is read in
  // base 8 as 15.
  if (base == 0) {
    base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (i < s.size() && s[i] == '0') {
      base = 8;
    }
  } else if (base == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
  }
  unsigned long long mag = 0;
  const char* first = s.data() + i;
  // from_chars accepts no sign, which is why the sign is taken above; on overflow it still moves
  // ptr past all the digits.
  const auto res = std::from_chars(first, s.data() + s.size(), mag, base);
  if (res.ptr == first) return false;
  if (res.ec == std::errc::result_out_of_range) mag = std::numeric_limits<unsigned long long>::max();
  constexpr auto maxPos = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
  // Out-of-range magnitudes saturate: "-99999999999999999999" gives the minimum long long.
  if (negative)
    value = mag > maxPos ? std::numeric_limits<long long>::min() : -static_cast<long long>(mag);
  else
    value = mag > maxPos ? std::numeric_limits<long long>::max() : static_cast<long long>(mag);
  // The advance covers the sign, any "0x" prefix and the digits, all measured from the start of s.
  in.advance(static_cast<std::size_t>(res.ptr - s.data()));
  return true;
}

// A number as C's scanf reads it, with the shared locale-free parser: a number too
// large for a double is an infinity (never the 0 that an unconverted value would
// leave), one too small zero.
bool scanReal(Input& in, std::size_t width, double& value) {
  in.skipSpace();
  std::string_view s = in.rest().substr(0, width);
  double v = 0;
  const char* end = tq::scanDouble(s.data(), s.data() + s.size(), v);
  if (!end) return false;
  value = v;
  in.advance(static_cast<std::size_t>(end - s.data()));
  return true;
}

}  // namespace

ViStatus scanRead(std::string_view msg, const char* fmt, va_list* ap) {
  if (!fmt) return VI_ERROR_INV_FMT;
  Input in(msg);
  for (const char* p = fmt; *p;) {
    // A run of whitespace in the format matches zero or more whitespace characters in the message.
    if (isSpace(*p)) {
      while (isSpace(*p)) ++p;
      in.skipSpace();
      continue;
    }
    // A literal character, or "%%" as one '%', must match the next input character exactly;
    // whitespace before it is not skipped.
    if (*p != '%' || p[1] == '%') {
      const char want = *p;
      p += (*p == '%') ? 2 : 1;
      if (in.atEnd() || in.peek() != want) return VI_ERROR_INV_FMT;
      in.advance(1);
      continue;
    }
    ++p;
    bool suppress = false;
    bool sized = false;
    // '*' stores nothing and takes no pointer argument; '#' asks for a size argument. They are
    // recognised only in that order.
    if (*p == '*') { suppress = true; ++p; }
    if (*p == '#') { sized = true; ++p; }
    std::size_t width = 0;
    bool hasWidth = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      hasWidth = true;
      width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(*p - '0'), 1u << 30);
      ++p;
    }
    const Len len = lengthModifier(p);
    const char conv = *p;
    if (!conv) return VI_ERROR_INV_FMT;
    ++p;
    // A width of 0, or none at all, leaves the field unbounded.
    const std::size_t numWidth = hasWidth && width > 0 ? width : std::string_view::npos;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        if (sized) return VI_ERROR_INV_FMT;
        const int base = conv == 'i' ? 0 : (conv == 'x' || conv == 'X') ? 16 : conv == 'o' ? 8 : 10;
        long long v = 0;
        if (!scanInteger(in, numWidth, base, v)) return VI_ERROR_INV_FMT;
        if (!suppress && !storeSigned(ap, len, v)) return VI_ERROR_INV_FMT;
        break;
      }
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'F':
      case 'a':
      case 'A': {
        if (sized) return VI_ERROR_INV_FMT;
        double v = 0;
        if (!scanReal(in, numWidth, v)) return VI_ERROR_INV_FMT;
        if (suppress) break;
        // As in scanf, a bare real conversion stores a float, %l a double and %L a long double.
        const bool stored = len == Len::l   ? storeThrough<double>(ap, v)
                            : len == Len::L ? storeThrough<long double>(ap, v)
                                            : storeThrough<float>(ap, static_cast<float>(v));
        if (!stored) return VI_ERROR_INV_FMT;  // a null destination
        break;
      }
      case 'c':
      case 's': {
        // Destination bound: %Nc / %Ns hold N characters plus the terminator,
        // %#c / %#s take the buffer size first and get the count back.
        ViUInt32* sizeArg = nullptr;
        std::size_t room = 0;  // characters that may be stored
        if (sized) {
          if (hasWidth) return VI_ERROR_INV_FMT;
          if (!suppress) {
            sizeArg = va_arg(*ap, ViUInt32*);
            if (!sizeArg) return VI_ERROR_INV_FMT;
            // One byte is kept for the terminator; a size of 0 is rejected below, once the
            // destination has been read.
            room = *sizeArg > 0 ? *sizeArg - 1 : 0;
          } else {
            // A suppressed %#s or %#c takes no size argument and reads without a limit.
            room = std::string_view::npos;
          }
        } else if (hasWidth) {
          // %Nc stores exactly the N characters available (fewer at the end of the message); %Ns
          // stores at most N, and either adds a terminator.
          room = width;
        } else if (conv == 'c') {
          room = 1;
        } else {
          return VI_ERROR_INV_FMT;  // plain %s: the destination size is unknown
        }
        char* dst = nullptr;
        if (!suppress) {
          dst = va_arg(*ap, char*);
          if (!dst || (sized && *sizeArg == 0)) return VI_ERROR_INV_FMT;
        }
        // A bare %c stores exactly one character and no terminator, as in C.
        const bool terminate = !(conv == 'c' && !sized && !hasWidth);
        std::size_t stored = 0;
        if (conv == 'c') {
          // %c does not skip whitespace; it takes raw characters, and a bare %c needs at least
          // one.
          const std::string_view take = in.rest().substr(0, room);
          if (!sized && !hasWidth && take.empty()) return VI_ERROR_INV_FMT;
          if (dst) std::memcpy(dst, take.data(), take.size());
          stored = take.size();
          in.advance(take.size());
        } else {
          in.skipSpace();
          std::string_view rest = in.rest();
          std::size_t word = 0;
          while (word < rest.size() && !isSpace(rest[word])) ++word;
          if (word == 0) return VI_ERROR_INV_FMT;
          // For example, room 4 with the word "VOLTAGE" stores "VOLT", puts the terminator at
          // dst[4] and moves past all seven characters.
          stored = std::min(word, room);
          if (dst) std::memcpy(dst, rest.data(), stored);
          // A word longer than its destination is cut; the rest of it is dropped.
          in.advance(word);
        }
        if (dst && terminate) dst[stored] = '\0';
        // The count returned through the size argument excludes the terminator.
        if (sizeArg) *sizeArg = static_cast<ViUInt32>(stored);
        break;
      }
      // %[ is reported as unsupported, like any unknown conversion.
      case '[':
        return VI_ERROR_NSUP_FMT;
      default:
        return VI_ERROR_NSUP_FMT;
    }
  }
  return VI_SUCCESS;
}

}  // namespace visa::fmt
