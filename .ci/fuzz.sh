#!/usr/bin/env bash
# Placeholder: filled in by the work on this area.
set -euo pipefail
