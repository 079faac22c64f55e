#include "frame/codecs/gsm_alphabet.h"

#include <algorithm>
#include <array>

namespace qvapi {
namespace {

constexpr uint8_t kSpace = 0x20;

// By code. The zero holds the place of the escape.
constexpr WCHAR kDefaultAlphabet[] =
    QVTEXT("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\0ÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?")
        QVTEXT("¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà");
constexpr size_t kCodeCount = 128;
static_assert(std::size(kDefaultAlphabet) == kCodeCount + 1);

struct Extension {
  uint8_t code;
  WCHAR character;
};
constexpr WCHAR kEuro = QVTEXT('€');
constexpr Extension kExtensions[] = {
    {0x65, kEuro}, {0x14, '^'}, {0x1B, ' '}, {0x28, '{'}, {0x29, '}'},
    {0x2F, '\\'},  {0x3C, '['}, {0x3D, '~'}, {0x3E, ']'}, {0x40, '|'},
};

struct Transliteration {
  WCHAR stand_in;
  StringView characters;
};
constexpr Transliteration kTransliterations[] = {
    {QVTEXT('Δ'), QVTEXT("δ")},
    {'_', QVTEXT("_")},
    {QVTEXT('Φ'), QVTEXT("φ")},
    {QVTEXT('Γ'), QVTEXT("γ")},
    {QVTEXT('Λ'), QVTEXT("λ")},
    {QVTEXT('Ω'), QVTEXT("Ώωώ")},
    {QVTEXT('Π'), QVTEXT("π")},
    {QVTEXT('Ψ'), QVTEXT("ψ")},
    {QVTEXT('Σ'), QVTEXT("ςσ")},
    {QVTEXT('Θ'), QVTEXT("θ")},
    {QVTEXT('Ξ'), QVTEXT("ξ")},
    {'*', QVTEXT("×")},
    {'A', QVTEXT("ÀÁÂÃĀĂĄΆΑάα")},
    {'B', QVTEXT("Ββ")},
    {'C', QVTEXT("ĆĈĊČ")},
    {'D', QVTEXT("ĎĐ")},
    {'E', QVTEXT("ÈÊËÐĒĔĖĘĚΈΕέε")},
    {'G', QVTEXT("ĜĞĠĢ")},
    {'H', QVTEXT("ĤĦΉΗήη")},
    {'I', QVTEXT("ÌÍÎÏĨĪĬĮİΊΐΙΪίιϊ")},
    {'J', QVTEXT("Ĵ")},
    {'K', QVTEXT("KĶΚκ")},
    {'L', QVTEXT("ĹĻĽĿŁ")},
    {'M', QVTEXT("Μμ")},
    {'N', QVTEXT("ŃŅŇΝν")},
    {'O', QVTEXT("ÒÓÔÕŌŎŐΌΟοό")},
    {'P', QVTEXT("Ρρ")},
    {'R', QVTEXT("ŔŖŘ")},
    {'S', QVTEXT("ŚŜŞŠ")},
    {'T', QVTEXT("ŢŤŦΤτ")},
    {'U', QVTEXT("ÙÚÛŨŪŬŮŰŲ")},
    {'X', QVTEXT("Χχ")},
    {'Y', QVTEXT("ΎΥΫΰυϋύ")},
    {'Z', QVTEXT("ŹŻŽΖζ")},
    {'a', QVTEXT("áâãāăą")},
    {'c', QVTEXT("çćĉċč")},
    {'d', QVTEXT("ďđ")},
    {'e', QVTEXT("êëðēĕėęě")},
    {'g', QVTEXT("ĝğġģ")},
    {'h', QVTEXT("ĥħ")},
    {'i', QVTEXT("íîïĩīĭįı")},
    {'j', QVTEXT("ĵ")},
    {'k', QVTEXT("ķ")},
    {'l', QVTEXT("ĺļľŀł")},
    {'n', QVTEXT("ńņň")},
    {'o', QVTEXT("óôõ÷ōŏő")},
    {'r', QVTEXT("rŕŗř")},
    {'s', QVTEXT("śŝşš")},
    {'t', QVTEXT("ţťŧ")},
    {'u', QVTEXT("úûũūŭůűų")},
    {'w', QVTEXT("Þ")},
    {'y', QVTEXT("ýþÿ")},
    {'z', QVTEXT("źżž")},
};

enum class Source : uint8_t { kNone, kDefault, kExtension, kTransliteration };

struct Mapping {
  Source source = Source::kNone;
  uint8_t code = kSpace;
};

// But for the euro sign, every character that has a code lies below the end of the Greek block.
constexpr size_t kMappedRange = 0x400;
constexpr size_t IndexOf(WCHAR character) { return character == kEuro ? kMappedRange : character; }

constexpr auto kMappings = [] {
  std::array<Mapping, kMappedRange + 1> mappings{};
  const auto offer = [&](WCHAR character, Mapping mapping) {
    Mapping& entry = mappings[IndexOf(character)];
    if (character != 0 && entry.source == Source::kNone) entry = mapping;
  };
  for (uint8_t code = 0; code < kCodeCount; ++code) {
    offer(kDefaultAlphabet[code], {Source::kDefault, code});
  }
  for (const auto& [stand_in, characters] : kTransliterations) {
    const uint8_t code = mappings[stand_in].code;
    for (WCHAR character : characters) offer(character, {Source::kTransliteration, code});
  }
  for (const auto& [code, character] : kExtensions) offer(character, {Source::kExtension, code});
  return mappings;
}();

Mapping MappingOf(WCHAR character) {
  return character < kMappedRange || character == kEuro ? kMappings[IndexOf(character)] : Mapping{};
}

Gsm7Quality QualityOf(Source source) {
  if (source == Source::kNone) return Gsm7Quality::kLossy;
  return source == Source::kTransliteration ? Gsm7Quality::kTransliterated : Gsm7Quality::kExact;
}

const Extension* FindExtension(uint8_t code) {
  const auto* found = std::ranges::find(kExtensions, code, &Extension::code);
  return found == std::end(kExtensions) ? nullptr : found;
}

}  // namespace

SmsAlphabet SmsDcsAlphabet(uint8_t scheme) {
  constexpr uint8_t kUcs2WaitingGroup = 0xE, kMessageClassGroup = 0xF, kLastGeneralGroup = 0x7;
  const uint8_t group = scheme >> 4;
  if (group == kUcs2WaitingGroup) return SmsAlphabet::kUcs2;
  if (group == kMessageClassGroup) return static_cast<SmsAlphabet>(scheme & 0x04);
  const uint8_t bits = scheme & 0x0C;
  const bool reserved = group > kLastGeneralGroup || bits == 0x0C;
  return reserved ? SmsAlphabet::kGsm7 : static_cast<SmsAlphabet>(bits);
}

Gsm7Text SmsUcs2ToGsm7(StringView text) {
  Gsm7Text result;
  for (WCHAR character : text) {
    const Mapping mapping = MappingOf(character);
    if (mapping.source == Source::kExtension) result.codes.push_back(kGsm7Escape);
    result.codes.push_back(mapping.code);
    result.quality = std::max(result.quality, QualityOf(mapping.source));
  }
  return result;
}

String SmsGsm7ToUcs2(ByteView codes) {
  String text;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint8_t code = codes[i] % kCodeCount;
    if (code != kGsm7Escape) {
      text += kDefaultAlphabet[code];
    } else if (const auto* extension =
                   i + 1 < codes.size() ? FindExtension(codes[i + 1]) : nullptr) {
      text += extension->character;
      ++i;
    } else {
      text += ' ';
    }
  }
  return text;
}

Gsm7Fit SmsIsGsm7Text(StringView text, Gsm7Mode mode) {
  const Gsm7Quality quality = SmsUcs2ToGsm7(text.substr(0, text.find(WCHAR{0}))).quality;
  if (quality == Gsm7Quality::kEmpty) return Gsm7Fit::kNoText;
  const auto worst = mode == Gsm7Mode::kExact ? Gsm7Quality::kExact : Gsm7Quality::kTransliterated;
  return quality <= worst ? Gsm7Fit::kFits : Gsm7Fit::kDoesNotFit;
}

Bytes PackSeptets(ByteView codes, ByteView header) {
  const size_t first = SeptetsToHold(header.size());
  Bytes packed(header.begin(), header.end());
  packed.resize(OctetsToHold(first + codes.size()));
  size_t bit = first * 7;
  for (uint8_t code : codes) {
    const unsigned shifted = (code % kCodeCount) << bit % 8;
    packed[bit / 8] |= shifted & 0xFF;
    if (shifted > 0xFF) packed[bit / 8 + 1] |= shifted >> 8;
    bit += 7;
  }
  return packed;
}

Bytes UnpackSeptets(ByteView packed, size_t septets, size_t header_size) {
  septets = std::min(septets, packed.size() * 8 / 7);
  Bytes codes;
  for (size_t bit = SeptetsToHold(header_size) * 7; bit < septets * 7; bit += 7) {
    const unsigned next = bit / 8 + 1 < packed.size() ? packed[bit / 8 + 1] : 0;
    codes.push_back(((next << 8 | packed[bit / 8]) >> bit % 8) % kCodeCount);
  }
  return codes;
}

}  // namespace qvapi
