// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled by the layer checks with one header of the project: it builds only
// where the probe's layer may include that header.
#include ORVANE_PROBE_HEADER
