#pragma once

// Whether a search dialog offers its search panel.
enum class pgStyle { pgSingle, pgWordSearch };
