#pragma once

#include <string>

#include "RxSimEngine.h"

namespace kvx::rxsim {

// The User1 comments that the program's data-file writer gives the records
// of the models that keep User1 in their memory, decoded by the model's
// entry in `rxDefText`: a saved file then opens in the program with the
// names the receiver holds. Other models, and models the text has no entry
// for, get none.
CommentNames ProgramCommentNames(std::string rxDefText);

}  // namespace kvx::rxsim
