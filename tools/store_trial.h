// The writer of the kill -9 trials (tools/kill_trials.sh): store-trial runs
// the operations of the program on the client files of a directory (new
// clients with notes, replacements, renames, deletions with policies,
// marks, policies, imports) in a seeded random order through the store's own
// functions, and logs each operation before it starts and once it was
// reported done. store-trial-verify compares the files, after the next open
// and the data-file check, with what the log says was done.
#ifndef CLIENTDB_TOOLS_STORE_TRIAL_H_
#define CLIENTDB_TOOLS_STORE_TRIAL_H_

#include <string>
#include <vector>

namespace clientdb {

// Arguments DIR SEED LOG [--bulk]: runs until killed (or 100,000
// operations). --bulk commits without a sync per operation and reports the
// operations done at each sync (every 20 operations).
bool StoreTrialCommand(const std::vector<std::string>& arguments, std::string& error);

// Arguments DIR LOG: the check must be green, and the clients, their values,
// notes, marks and policies must be those of the operations reported done,
// with the operation under way either whole or absent. A LOG holding only
// "clients N" expects N clients (a writer that reported N clients done).
bool StoreTrialVerifyCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_TOOLS_STORE_TRIAL_H_
