// The backup list of the tests' smartphones, with the files that it names and leaves out.
#pragma once

#include "simulator/core/phone/phone.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {

inline constexpr char kList[] = R"(<BACKUP>
  <CONTACTS>
    <INCLUDE><FILE>C:\System\Book\Contacts.cdb</FILE><FILE>\C:\System\Book\a.ini</FILE><FILE/></INCLUDE>
    <INCLUDEATOMIC><FOLDER>C:\System\Index\</FOLDER></INCLUDEATOMIC>
    <EXCLUDE><FOLDER>C:\System\</FOLDER><FILE/></EXCLUDE>
  </CONTACTS>
  <CALENDAR><INCLUDE><FILE>\\C:\System\Calendar</FILE><file>C:\other.txt</file></INCLUDE></CALENDAR>
  <MESSAGES>
    <INCLUDE><FOLDER>C:\System\Post\</FOLDER><FOLDER>C:\System\None\</FOLDER></INCLUDE>
    <EXCLUDE><FILE>c:\system\post\TEMP</FILE></EXCLUDE>
  </MESSAGES>
  <BOOKMARKS><INCLUDE><FILE>C:\SYSTEM\marks.db</FILE></INCLUDE></BOOKMARKS>
  <SETTINGS><INCLUDE><FILE>C:\System\a.set</FILE></INCLUDE></SETTINGS>
  <USER_DATA><INCLUDE><FOLDER>C:\System\User\</FOLDER><FOLDER>C:\Qelvo\</FOLDER></INCLUDE></USER_DATA>
  <FULL><EXCLUDE><FOLDER>C:\System\Post\</FOLDER><FOLDER>C:\System\Data\</FOLDER></EXCLUDE></FULL>
</BACKUP>)";

inline constexpr const char* kStored[] = {
    R"(C:\System\Book\Contacts.cdb)", R"(C:\System\Book\a.ini)", R"(C:\System\Index\1)",
    R"(C:\System\Index\2)",           R"(C:\System\Calendar)",   R"(C:\System\Post\In\New\1)",
    R"(C:\System\marks.db)",          R"(C:\System\a.set)",      R"(C:\System\User\u)",
    R"(C:\System\Apps\x.app)",        R"(E:\System\y.app)"};
// SMS and MMS, each with its folders, in C:\System\Mail.
inline constexpr size_t kMessageStoreFiles = 4;
inline constexpr const char* kLeftOut[] = {R"(C:\System\Post\temp1)",
                                           R"(C:\System\Capability\c.xml)", R"(C:\Qelvo\photo.jpg)",
                                           R"(C:\other.txt)"};

// The list and its files, each holding its own path; the stored ones changed at SampleTime.
inline void FillListPhone(qvsim::Phone& phone) {
  phone.files().Put(QVTEXT("C:\\System\\backup.xml"), qvsim::ToBytes(kList));
  for (const char* path : kStored) {
    phone.files().Put(qvapi::FromUtf8(path), qvsim::ToBytes(path), {.modified = SampleTime()});
  }
  for (const char* path : kLeftOut) phone.files().Put(qvapi::FromUtf8(path), qvsim::ToBytes(path));
}

// A phone to restore onto, which has the folders of the contacts' files.
inline const qvsim::Settings kListTarget = {{"folders.book", R"(C:\System\Book, C:\System\Index)"}};

}  // namespace qvtest
