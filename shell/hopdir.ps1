# Defines c for PowerShell: c ab gh changes to the folder that hopdir finds.
# Set up, in $PROFILE:  Invoke-Expression (& hopdir.exe --init powershell | Out-String)
# or dot-source this file from there:  . C:\path\to\hopdir.ps1
# hopdir.exe must be on PATH. The found path is used literally, never run.
# The name hopdir --init --cmd NAME gives: NAME, c by default.
function HOPDIR_CMD {
    $savedEncoding = [Console]::OutputEncoding
    [Console]::OutputEncoding = [Text.UTF8Encoding]::new($false)  # hopdir writes UTF-8
    # An option that prints something of hopdir's own (--help, --list,
    # ...), or that it refuses: hopdir as typed, straight through. Else
    # hopdir reads the arguments as typed (options, a folder first) and
    # prints the cd line (PowerShell leaves ~ to the command, and hopdir
    # reads a first ~ as the home folder).
    $hopArgs = @($args | ForEach-Object { "$_" })
    if ($hopArgs.Count -gt 0 -and $hopArgs[0].StartsWith('-')) {
        & hopdir.exe --typed prints @hopArgs
        if ($LASTEXITCODE -eq 0) {
            [Console]::OutputEncoding = $savedEncoding
            & hopdir.exe --typed c @hopArgs
            return
        }
    }
    $hopArgs = @('--typed', 'c') + $hopArgs
    try {
        $out = & hopdir.exe @hopArgs
        $code = $LASTEXITCODE
    } finally {
        [Console]::OutputEncoding = $savedEncoding
    }
    if ($code -ne 0) {
        # hopdir has said why, its line ended.
        $global:LASTEXITCODE = $code
        return
    }
    $text = -join $out
    if (-not $text.StartsWith('cd ')) { $global:LASTEXITCODE = 1; return }
    # A search's path has no drive: it is below the root of the folder
    # hopdir ran in. A folder typed alone comes back as typed.
    $path = $text.Substring(3)
    if ($path.StartsWith('\') -and -not $path.StartsWith('\\')) {
        $here = (Get-Location -PSProvider FileSystem).ProviderPath
        $path = [IO.Path]::GetPathRoot($here).TrimEnd('\') + $path
    }
    try {
        Set-Location -LiteralPath $path -ErrorAction Stop
        $global:LASTEXITCODE = 0
    } catch {
        Write-Error $_
        $global:LASTEXITCODE = 1
    }
}
