// Setting and reading the attributes of a session kept by this layer.
#pragma once

#include "session.h"

namespace visa::detail {

// Sets attr on a session of this layer (built-in or recording backends).
ViStatus setSessionAttribute(Session& s, ViAttr attr, ViAttrState value);
// Writes attr into out, in the attribute's own type.
ViStatus getSessionAttribute(const Session& s, ViAttr attr, void* out);

}  // namespace visa::detail
