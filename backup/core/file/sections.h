// The sections that a backup file can hold, and what each stands for.
#pragma once

#include <qvapi/backup.h>

#include <algorithm>
#include <array>

#include "platform/com.h"
#include "platform/text.h"

namespace qvapi {

// Written through the phone's own facilities.
inline constexpr GUID kPlatformContactsSection = {
    0x9CCBC260, 0x737E, 0x4124, {0x8D, 0x90, 0x2E, 0xC0, 0xD9, 0xB0, 0xB6, 0x8C}};
inline constexpr GUID kPlatformCalendarSection = {
    0x29C7ED2D, 0x6857, 0x4522, {0xAE, 0xD4, 0xEB, 0x21, 0x02, 0x96, 0xA1, 0xEE}};
inline constexpr GUID kPlatformSettingsSection = {
    0xC6470079, 0xCE6E, 0x447A, {0x81, 0xFB, 0x30, 0x7C, 0xD9, 0x56, 0xAB, 0x10}};
inline constexpr GUID kPlatformOtherDataSection = {
    0x9F969123, 0x3360, 0x4385, {0xA5, 0xDE, 0x57, 0x8E, 0x10, 0x70, 0xFA, 0x97}};
inline constexpr GUID kPlatformMessagesSection = {
    0x9477DF0A, 0x82F7, 0x48BC, {0xAB, 0xA3, 0x78, 0x91, 0xDB, 0xDB, 0xD0, 0xCF}};
inline constexpr GUID kPlatformBookmarksSection = {
    0x6A23A477, 0xBA99, 0x4B9A, {0xAB, 0x16, 0xD5, 0x7B, 0x76, 0x0F, 0x16, 0xD9}};
inline constexpr GUID kDeviceImageSection = {
    0x6B68F52D, 0x4B1F, 0x4A22, {0x92, 0x83, 0x1B, 0x06, 0xC3, 0xC3, 0x9A, 0x35}};

// Written content type by content type.
inline constexpr GUID kContactsSection = {
    0xD02ED4EF, 0x51A3, 0x4738, {0x9D, 0xD7, 0x30, 0x5C, 0x7A, 0xF0, 0x68, 0xD3}};
inline constexpr GUID kCallerGroupsSection = {
    0x65580E1F, 0x9FA1, 0x493C, {0x9E, 0x23, 0x0E, 0x25, 0xEB, 0x24, 0x0F, 0xE1}};
inline constexpr GUID kCalendarSection = {
    0xE8F8CD16, 0x5E23, 0x4E5A, {0xB7, 0x35, 0xDD, 0xDF, 0xF1, 0x48, 0x12, 0x22}};
inline constexpr GUID kNotesSection = {
    0x3B97625C, 0xA7DC, 0x4154, {0xA1, 0xC3, 0x05, 0x9D, 0xE3, 0x24, 0x68, 0x08}};
inline constexpr GUID kSmsSection = {
    0xD1EF7A61, 0xBEAA, 0x49A1, {0x9D, 0x9D, 0x15, 0x5A, 0xBB, 0x4C, 0xEB, 0x8E}};
inline constexpr GUID kMmsSection = {
    0x65D41D47, 0xE3EF, 0x4032, {0x8C, 0x77, 0x64, 0xCA, 0xA3, 0x83, 0xAA, 0x33}};
inline constexpr GUID kBookmarksSection = {
    0x5690777F, 0xF931, 0x4957, {0x8D, 0x96, 0xEE, 0x44, 0x5D, 0xBE, 0xBC, 0x5A}};

// A memory of the phone. Each has a section of its own for its user files.
struct Memory {
  StringView name;  // The memory type, as the connectivity library reports it.
  DWORD bit;        // As the newer clients know it.
  GUID section;
};

// clang-format off
inline constexpr std::array<Memory, 9> kMemories = {{
    {QVTEXT("DEV"),  DE_MEMORY_PHONE,        {0x2B4B2908, 0x890E, 0x4B17, {0x97, 0x73, 0x17, 0xC2, 0x4C, 0x1A, 0xDB, 0xC8}}},
    {QVTEXT("DEV2"), DE_MEMORY_SECOND_PHONE, {0x655F3D0E, 0x22AF, 0x4878, {0x93, 0x9E, 0xCD, 0x59, 0xA4, 0x5D, 0xF1, 0x29}}},
    {QVTEXT("DEV3"), DE_MEMORY_PHONE,        {0xAFB74E8D, 0xA5A8, 0x4FD1, {0x84, 0x5B, 0x43, 0x09, 0xF3, 0x3F, 0x80, 0x6B}}},
    {QVTEXT("DEV4"), DE_MEMORY_PHONE,        {0x83E88162, 0x4101, 0x4A42, {0xB2, 0xAB, 0x1C, 0xF8, 0x64, 0x6C, 0x5F, 0x4C}}},
    {QVTEXT("MMC"),  DE_MEMORY_CARD,         {0xEC1B3AAD, 0x7197, 0x42B7, {0xA5, 0x67, 0x54, 0xE2, 0xD3, 0x19, 0xF4, 0x89}}},
    {QVTEXT("MMC2"), DE_MEMORY_CARD,         {0x75814CF3, 0x5FBA, 0x4B8C, {0x82, 0x6E, 0xEB, 0x4E, 0x2B, 0x50, 0xB6, 0x7A}}},
    {QVTEXT("MMC3"), DE_MEMORY_CARD,         {0x6EAB3B67, 0x6F85, 0x4060, {0x82, 0x46, 0x6B, 0x28, 0xFF, 0x84, 0xD2, 0x7D}}},
    {QVTEXT("MMC4"), DE_MEMORY_CARD,         {0xD9F934ED, 0x70F1, 0x4B8C, {0x98, 0xDE, 0xCF, 0x24, 0xDF, 0x66, 0x4C, 0x17}}},
    {QVTEXT("HDD"),  DE_MEMORY_MASS,         {0xF2A59513, 0x4348, 0x447C, {0xB7, 0xE1, 0xFC, 0xAC, 0xFF, 0xDC, 0x58, 0x3D}}},
}};
// clang-format on

// Null for a name that is not in the table.
constexpr const Memory* FindMemory(StringView name) {
  const auto found = std::ranges::find(kMemories, name, &Memory::name);
  return found == kMemories.end() ? nullptr : &*found;
}

inline constexpr const Memory& kPhoneMemory = *FindMemory(QVTEXT("DEV"));
inline constexpr const Memory& kSecondPhoneMemory = *FindMemory(QVTEXT("DEV2"));
inline constexpr const Memory& kCardMemory = *FindMemory(QVTEXT("MMC"));
inline constexpr const Memory& kMassMemory = *FindMemory(QVTEXT("HDD"));

inline constexpr DWORD kBothPhoneMemories = DE_MEMORY_PHONE | DE_MEMORY_SECOND_PHONE;

// Clients up to version 40 know one bit for all phone memories.
constexpr bool KnowsSecondPhoneMemory(DWORD client_version) { return client_version > 40; }

constexpr DWORD MemoryBitFor(DWORD bit, DWORD client_version) {
  const bool merged = (bit & kBothPhoneMemories) && !KnowsSecondPhoneMemory(client_version);
  return merged ? DE_MEMORY_ALL_PHONE : bit;
}

// The bits of kMemories that a caller's sub-mask chooses.
constexpr DWORD ChosenMemories(DWORD sub_mask) {
  if (sub_mask & DE_MEMORY_ALL_PHONE) sub_mask |= kBothPhoneMemories;
  return sub_mask & (kBothPhoneMemories | DE_MEMORY_CARD | DE_MEMORY_MASS);
}

struct SectionContent {
  DWORD kind = DE_KIND_OTHER;  // User files have the bits of both other kinds.
  DWORD content = 0;
  DWORD sub = 0;
};

// The device image counts only in a file whose platform mask holds something already.
SectionContent MapSectionContent(const GUID& section, DWORD client_version, DWORD platform_mask);

// The first section of a platform content or of the device image; null for other bits.
const GUID* PlatformSectionOf(DWORD content);

// Whether it is the platform section of a single content.
bool IsPlatformContentSection(const GUID& section);

}  // namespace qvapi
