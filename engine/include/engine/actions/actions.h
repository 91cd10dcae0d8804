// Everything of the action system in one include.
#pragma once

#include "engine/actions/action.h"
#include "engine/actions/action_color.h"
#include "engine/actions/action_composite.h"
#include "engine/actions/action_ease.h"
#include "engine/actions/action_instant.h"
#include "engine/actions/action_manager.h"
#include "engine/actions/action_move.h"
#include "engine/actions/action_transform.h"
