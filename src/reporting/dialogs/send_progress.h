// The send-progress dialog ("VG_SERVER"): the sending step's status text and progress bar. The
// sender runs in a thread of its own; the dialog lives in the GUI thread, which shows every change
// as it processes its events (while it waits for the report, it keeps processing them).
#pragma once

#include <QString>
#include <memory>

#include "vigrunlog/TVigrunModuleOptions.h"

// The object names of the dialog's controls: the identifiers of its template.
constexpr char kProgressStatus[] = "100";
constexpr char kProgressBar[] = "101";

class TVigrunSendProgress {
 public:
  explicit TVigrunSendProgress(const TVigrunModuleOptions& options);
  ~TVigrunSendProgress();

  // Every call may come from any thread and never waits for the GUI thread.
  void Open();
  // One of the sending status texts (kTextResolvingDns to kTextDataSent), or a text of its own.
  void SetStatus(int textIndex);
  void SetStatusText(const QString& text);
  void SetProgress(qint64 done, qint64 total);
  void Close();

  // True while the dialog is up (failures of delivery are then also shown in boxes).
  bool IsOpen() const;

 private:
  struct Shared;
  const TVigrunModuleOptions& options_;
  // Shared with the changes still queued for the GUI thread: they may run after this object is gone.
  std::shared_ptr<Shared> shared_;
};
