/*
 * Copies and destroys member by member, so a new field needs nothing here.
 */
#include "core/engine/record/brief_group_info.h"

BriefGroupInfo::BriefGroupInfo() = default;
BriefGroupInfo::BriefGroupInfo(const BriefGroupInfo&) = default;
BriefGroupInfo& BriefGroupInfo::operator=(const BriefGroupInfo&) = default;
BriefGroupInfo::~BriefGroupInfo() = default;
