// The fixed defaults of the 158 customisable texts: captions and labels of the report and the dialogs.
#include "vigrunlog/TVigrunModuleOptions.h"

#include <iterator>

namespace {

// A text's index is its position here. The trailing numbers mark some positions, and unmarked
// entries fill the gaps between them. For example, the rows that begin with "Application" hold
// indices 37 to 83, so "Network" comes out as 84. Words such as "ID", "Name", "Type" and "&OK"
// appear more than once because each index is a separate text, and a new entry must go at the
// position its index requires. Inserting one in the middle shifts every index after it, together
// with the "Text.N" lines that name them.
const char* const kDefaults[] = {
    "Information.",                    // 0
    "Warning.",                        // 1
    "Error.",                          // 2
    "Error occurred",                  // 3
    "An error has occurred during program execution.\r\nPlease read the following information for further details.",
    "General",                         // 5
    "General Information",             // 6
    "Call Stack",                      // 7
    "Call Stack Information",          // 8
    "Modules",                         // 9
    "Modules Information",             // 10
    "Processes",                       // 11
    "Processes Information",           // 12
    "Assembler",                       // 13
    "Assembler Information",           // 14
    "CPU",                             // 15
    "CPU Information",                 // 16
    "&OK",                             // 17
    "&Terminate",                      // 18
    "&Restart",                        // 19
    "&Details",                        // 20
    "&Help",                           // 21
    "&Send this error via Internet",   // 22
    "&Attach a Screenshot image",      // 23
    "&Copy to Clipboard",              // 24
    "Go to the Support Page",          // 25
    "The application has encountered a problem. We are sorry for the inconvenience.",
    "Restart application.",            // 27
    "Terminate application.",          // 28
    "Please tell us about this problem.",
    "We have created an error report that you can send to us. We will treat this report as confidential and "
    "anonymous.",                      // 30
    "To see what data the error report contains,",
    "click here.",                     // 32
    "What were you doing when the problem happened (optional)?",
    "Email address (optional):",       // 34
    "&Send Error Report",              // 35
    "&Don't Send",                     // 36
    "Application", "Start Date", "Name/Description", "Version Number", "Parameters", "Compilation Date", "Up Time",
    "Exception", "Date", "Address", "Module Name", "Module Version", "Type", "Message", "ID", "Count", "Status", "Note",
    "User", "ID", "Name", "Email", "Company", "Privileges",
    "Active Controls", "Form Class", "Form Text", "Control Class", "Control Text",
    "Computer", "Name", "Total Memory", "Free Memory", "Total Disk", "Free Disk", "System Up Time", "Processor",
    "Display Mode", "Display DPI", "Video Card", "Printer",
    "Operating System", "Type", "Build #", "Update", "Language", "Charset",
    "Network", "IP Address", "Submask", "Gateway", "DNS 1", "DNS 2", "DHCP",  // 84-90
    "Custom Information",              // 91
    "Address", "Module", "Unit", "Class", "Procedure/Method", "Line",         // 92-97
    "Main", "Exception Thread", "Running Thread", "Calling Thread", "ID", "Priority", "Class",  // 98-104
    "Memory Leak", "Data", "Type", "Total size", "Count",                     // 105-109
    "Send.",                           // 110
    "Sending the error report...",     // 111
    "Resolving DNS...",                // 112
    "DNS resolved.",                   // 113
    "Connecting with server...",       // 114
    "Connected with server.",          // 115
    "Sending message...",              // 116
    "Message sent.",                   // 117
    "Disconnecting...",                // 118
    "Disconnected.",                   // 119
    "Connecting with the web server...",  // 120
    "Sending data...",                 // 121
    "Data sent.",                      // 122
    "Request",                         // 123
    "Please describe the steps to reproduce the error:",
    "&OK",                             // 125
    "Handle", "Name", "Description", "Version", "Size", "Modified", "Path",                // 126-132
    "ID", "Name", "Description", "Version", "Memory", "Priority", "Threads", "Path",       // 133-140
    "Registers", "Stack", "Memory Dump",  // 141-143
    "The message was sent successfully.",
    "Sorry, sending the message didn't work.",
    "These BUG is just closed.\r\nContact the program support to obtain an update.",
    "Unknown error.",                  // 147
    "Invalid login request.",          // 148
    "Invalid search request.",         // 149
    "Invalid selection request.",      // 150
    "Invalid insert request.",         // 151
    "Invalid modify request.",         // 152
    "Invalid attachment request.",     // 153
    "Multi Free memory leak.",         // 154
    "Memory Overrun leak.",            // 155
    "The application seems to be frozen.",
    "Invalid email.",                  // 157
};
// Adding or removing an entry without changing kVigrunTextCount stops the build, so the table and
// the text arrays cannot drift apart.
static_assert(std::size(kDefaults) == kVigrunTextCount, "one default per text");

}  // namespace

// A fresh array is built on each call. ToText compares the current texts against it and writes
// only those that differ.
std::array<QString, kVigrunTextCount> TVigrunModuleOptions::DefaultTexts() {
  std::array<QString, kVigrunTextCount> texts;
  // All the literals are ASCII, so the UTF-8 conversion keeps them byte for byte. The "\r\n" pairs
  // inside texts 4 and 146 stay as two characters, which Escape later writes as backslash
  // sequences.
  for (int i = 0; i < kVigrunTextCount; ++i) texts[i] = QString::fromUtf8(kDefaults[i]);
  return texts;
}

// Every one of the kVigrunGeneralItemCount general items is set to shown.
std::array<bool, kVigrunGeneralItemCount> TVigrunModuleOptions::ShowAll() {
  std::array<bool, kVigrunGeneralItemCount> show;
  show.fill(true);
  return show;
}
