#pragma once
#include "OndrixLibraryExport.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"

namespace ondrix {

// The classes of the mirrored record kinds. They add nothing to their bases:
// the entity an object belongs to is fixed by the model (UIDatabaseModel),
// and these names let code ask which kind an object is.

class ONDRIX_LIBRARY_EXPORT UIDatabaseDocument final : public UIDatabaseDocumentPart {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseSection final : public UIDatabaseDocumentPart {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseParagraph final : public UIDatabaseDocumentPart {};
class ONDRIX_LIBRARY_EXPORT UIDatabasePerson final : public UIDatabaseDocumentPart {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseTag final : public UIDatabaseDocumentPart {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseAttachment final : public UIDatabaseDocumentPart {};

class ONDRIX_LIBRARY_EXPORT UIDatabaseCategory final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseCategoryRelationship final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseDevice final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseSmartOverview final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseTemplate final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseAlias final : public UIDatabaseObject {};

class ONDRIX_LIBRARY_EXPORT UIDatabaseContact final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseCalendar final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseCalendarEvent final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseReminder final : public UIDatabaseObject {};
class ONDRIX_LIBRARY_EXPORT UIDatabaseSystemRelationship final : public UIDatabaseObject {};

} // namespace ondrix
