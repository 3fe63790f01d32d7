#pragma once
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"

namespace ondrix {

// The classes of the mirrored record kinds. They add nothing to their bases:
// the entity an object belongs to is fixed by the model (UIDatabaseModel),
// and these names let code ask which kind an object is.

class UIDatabaseDocument final : public UIDatabaseDocumentPart {};
class UIDatabaseSection final : public UIDatabaseDocumentPart {};
class UIDatabaseParagraph final : public UIDatabaseDocumentPart {};
class UIDatabasePerson final : public UIDatabaseDocumentPart {};
class UIDatabaseTag final : public UIDatabaseDocumentPart {};
class UIDatabaseAttachment final : public UIDatabaseDocumentPart {};

class UIDatabaseCategory final : public UIDatabaseObject {};
class UIDatabaseCategoryRelationship final : public UIDatabaseObject {};
class UIDatabaseDevice final : public UIDatabaseObject {};
class UIDatabaseSmartOverview final : public UIDatabaseObject {};
class UIDatabaseTemplate final : public UIDatabaseObject {};
class UIDatabaseAlias final : public UIDatabaseObject {};

class UIDatabaseContact final : public UIDatabaseObject {};
class UIDatabaseCalendar final : public UIDatabaseObject {};
class UIDatabaseCalendarEvent final : public UIDatabaseObject {};
class UIDatabaseReminder final : public UIDatabaseObject {};
class UIDatabaseSystemRelationship final : public UIDatabaseObject {};

} // namespace ondrix
