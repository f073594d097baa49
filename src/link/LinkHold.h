#pragma once

// Which communication commands a login, password, connection or transfer
// command holds while it runs: all of them, or only the transfers (Upload,
// Download, Online, Monitor); none while no such command runs.
enum class TLinkHold { None, All, Transfers };
